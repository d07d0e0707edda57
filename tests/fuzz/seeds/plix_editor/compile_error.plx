double z;
z = x +;
