-- nothing
--[[ block
]] x = 1
