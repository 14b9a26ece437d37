return {
  corveng = {
    name = "Vengeance",
    objectName = "core/corveng.s3o",
    canFly = true,
    maxVelocity = 12.5,
    collisionVolumeScales = "30 20 36",
  },
}
