return { u = { collisionVolumeScales = "30 20 36" } }
