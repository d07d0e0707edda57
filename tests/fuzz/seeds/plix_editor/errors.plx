int k;
k = n / (n - 1);
NAME = "café";
