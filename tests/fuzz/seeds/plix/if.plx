local t; int k;
/* c */ if (x > 1 & !n) { t = sqrt(x); return(t); } else k = pow(x, 2);
LATITUDE += 3; if (record == records) return(delete);
