# The benchmarks' generated records: n records of 6 fields (id, station, latitude, longitude,
# depth, a quoted note), the same for a given seed; with span=S, the positions lie within S
# degrees of latitude and longitude of (0, 0) (the whole globe without it).
# Usage: awk -v n=RECORDS [-v seed=S] [-v span=DEGREES] -f bench/records.awk > FILE.csv
BEGIN {
  srand(seed ? seed : 20261222);
  lat_span = span ? span : 180; lon_span = span ? span : 360;
  print "id,station,latitude,longitude,depth,note";
  for (i = 1; i <= n; i++)
    printf "%d,ST%05d,%.5f,%.5f,%.2f,\"sample %d, lot %d\"\n", i, i % 4999,
           rand() * lat_span - lat_span / 2, rand() * lon_span - lon_span / 2, rand() * 5000, i, i % 97;
}
