/*
 * Joins fixed WKT pieces with a few numbers to make coordinate-system texts. The projected ESRI
 * forms embed the geographic one whole, and the numbers worked out at run time in them go through
 * EsriNumber, so its rounding decides how a meridian or the sphere's radius is written. The custom
 * form formats the radius by itself and carries the projection as a PROJ string instead of named
 * parameters.
 */
#include "exchange/prj_text.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "exchange/map_georeference.h"

namespace orva::exchange {

std::string EsriGeographicPrj() {
    return "GEOGCS[\"GCS_unknown\",DATUM[\"D_unknown\",SPHEROID[\"unknown\"," + EsriNumber(kSphereRadiusMetres) +
           ",0.0]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";
}

std::string EsriNumber(double v) {
    // Within 1e-8 of a whole number it is that number (12.999999995 is 13), as PROJ rounds.
    if (std::fabs(v - std::round(v)) < 1e-8) v = std::round(v);
    // The comparison holds for -0 as well, which is what rounding a tiny negative such as -1e-9
    // leaves behind.
    if (v == 0) v = 0;  // -0 is written as 0
    char text[40];
    std::snprintf(text, sizeof text, "%.15G", v);
    // Ten nines in a row are a rounding error: one digit fewer (12.3499999999998 is 12.35).
    if (std::string_view(text).find("9999999999") != std::string_view::npos)
        std::snprintf(text, sizeof text, "%.14G", v);
    std::string out = text;
    // %G prints a whole number without a point, so 13 comes out as "13" and leaves here as "13.0".
    if (out.find('.') == std::string::npos) out += ".0";
    return out;
}

std::string EsriMercatorPrj(double centralMeridian) {
    return "PROJCS[\"unknown\"," + EsriGeographicPrj() +
           ",PROJECTION[\"Mercator\"],PARAMETER[\"False_Easting\",0.0],PARAMETER[\"False_Northing\",0.0],"
           "PARAMETER[\"Central_Meridian\"," +
           EsriNumber(centralMeridian) + "],PARAMETER[\"Standard_Parallel_1\",0.0],UNIT[\"Meter\",1.0]]";
}

std::string EsriPolarPrj(bool north, double centralMeridian) {
    return "PROJCS[\"unknown\"," + EsriGeographicPrj() +
           ",PROJECTION[\"Polar_Stereographic\"],PARAMETER[\"latitude_of_origin\"," + (north ? "90.0" : "-90.0") +
           "],PARAMETER[\"central_meridian\"," + EsriNumber(centralMeridian) +
           "],PARAMETER[\"scale_factor\",1.0],PARAMETER[\"false_easting\",0.0],PARAMETER[\"false_northing\",0.0],"
           "UNIT[\"Meter\",1.0]]";
}

std::string ProjDefinitionPrj(const std::string& proj) {
    static const std::string kCrs = " +type=crs";
    std::string definition = proj;
    // The length is tested first because the start offset would wrap round for a text shorter than
    // the suffix. Only a suffix at the very end is cut: "+proj=lcc +type=crs" becomes "+proj=lcc".
    if (definition.size() >= kCrs.size() && definition.compare(definition.size() - kCrs.size(), kCrs.size(), kCrs) == 0)
        definition.resize(definition.size() - kCrs.size());
    char radius[40];
    std::snprintf(radius, sizeof radius, "%.15g", kSphereRadiusMetres);
    return std::string("PROJCS[\"unknown\",GEOGCS[\"unknown\",DATUM[\"unknown\",SPHEROID[\"unknown\",") + radius +
           ",0]],PRIMEM[\"Greenwich\",0,AUTHORITY[\"EPSG\",\"8901\"]],UNIT[\"degree\",0.0174532925199433,"
           "AUTHORITY[\"EPSG\",\"9122\"]]],PROJECTION[\"custom_proj4\"],UNIT[\"metre\",1,AUTHORITY[\"EPSG\","
           "\"9001\"]],AXIS[\"Easting\",EAST],AXIS[\"Northing\",NORTH],EXTENSION[\"PROJ4\",\"" +
           definition + "\"]]";
}

}  // namespace orva::exchange
