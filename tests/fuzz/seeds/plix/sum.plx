double z; z = x + n;
