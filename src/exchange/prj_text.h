#pragma once
// The text of a .prj beside a picture, made without GDAL: loading GDAL and opening PROJ's
// database takes a tenth of a second, more than copying the largest map. The texts are the
// ones GDAL gives for the same PROJ definitions (ESRI's WKT where ESRI has a name for the
// method and it reads back; GDAL's own WKT with the PROJ definition for the conics), which a
// test holds them to.

#include <string>

namespace orva::exchange {

// A number as ESRI's WKT writes it: within 1e-8 of a whole number rounded to it, 15
// significant digits (14 where that gives ten nines in a row), an upper-case exponent, ".0"
// when there is no point ("1E-05.0": such a text does not always read back, and GDAL then
// writes another form), and no negative zero.
std::string EsriNumber(double v);
// The geographic system on the program's sphere (longitudes wrapped anywhere: the wrap is no
// part of ESRI's text).
std::string EsriGeographicPrj();
std::string EsriMercatorPrj(double centralMeridian);
std::string EsriPolarPrj(bool north, double centralMeridian);
// GDAL's WKT of a method ESRI has no name for: the PROJ definition (as GeoreferenceOf makes it,
// ending in " +type=crs") carried whole.
std::string ProjDefinitionPrj(const std::string& proj);

}  // namespace orva::exchange
