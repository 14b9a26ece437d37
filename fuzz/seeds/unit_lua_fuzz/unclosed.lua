return { x = { weapondefs = { a = { name = "open } } weapons = { { def = 'a' 
