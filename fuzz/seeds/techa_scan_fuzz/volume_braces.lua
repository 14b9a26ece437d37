return { u = { collisionvolumescales = {30, 20, 36} } }
