return { u = { collisionvolumescales = "30 20", brakerate = 2. } }
