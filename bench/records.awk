# The benchmarks' generated records: n records of 6 fields (id, station, latitude, longitude,
# depth, a quoted note), the same for a given seed.
# Usage: awk -v n=RECORDS [-v seed=S] -f bench/records.awk > FILE.csv
BEGIN {
  srand(seed ? seed : 20261222);
  print "id,station,latitude,longitude,depth,note";
  for (i = 1; i <= n; i++)
    printf "%d,ST%05d,%.5f,%.5f,%.2f,\"sample %d, lot %d\"\n", i, i % 4999, rand() * 180 - 90,
           rand() * 360 - 180, rand() * 5000, i, i % 97;
}
