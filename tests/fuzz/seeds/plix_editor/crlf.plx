double z;
z = x + n;
if (n == 1) return(delete);
