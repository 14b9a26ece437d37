-- name = 'comment'
unitDef = { objectname = 'x.s3o', canfly = 10, Name = 'Late' }
