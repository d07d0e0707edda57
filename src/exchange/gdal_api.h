/*
 * Lets code call GDAL by its usual names while each call goes through a table of function
 * pointers. One list of names produces the table's members here and the lookups that fill them in
 * the source file; a separate #define per name then redirects calls. A new function needs both:
 * with only the #define the member does not exist and its use does not compile, while with only
 * the list entry the name still means GDAL's own symbol and the linker asks for the library.
 */
#pragma once
// The GDAL/OGR functions this library calls, reached through a table filled when GDAL is first
// needed: the library is loaded then, not when the program starts, so the many commands that
// never touch a GIS format do not pay for loading GDAL and everything it links (about 140
// libraries, most of a short command's time). Include this header instead of GDAL's own, after
// every other header: each function's name then stands for its entry in the table.

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include "common/shared_library.h"

// X(name) for every function called.
#define ORVA_GDAL_FUNCTIONS(X) \
    X(CPLErrorReset) \
    X(CPLGetErrorHandlerUserData) \
    X(CPLPopErrorHandler) \
    X(CPLPushErrorHandlerEx) \
    X(CSLAddString) \
    X(CSLDestroy) \
    X(CSLSetNameValue) \
    X(GDALAllRegister) \
    X(GDALClose) \
    X(GDALCreate) \
    X(GDALCreateColorTable) \
    X(GDALDatasetCommitTransaction) \
    X(GDALDatasetCreateLayer) \
    X(GDALDatasetGetLayer) \
    X(GDALDatasetGetLayerByName) \
    X(GDALDatasetGetLayerCount) \
    X(GDALDatasetStartTransaction) \
    X(GDALDestroyColorTable) \
    X(GDALGetDriverByName) \
    X(GDALGetMetadataItem) \
    X(GDALGetRasterBand) \
    X(GDALIdentifyDriverEx) \
    X(GDALOpenEx) \
    X(GDALRasterIO) \
    X(GDALSetColorEntry) \
    X(GDALSetGCPs) \
    X(GDALSetGeoTransform) \
    X(GDALSetProjection) \
    X(GDALSetRasterCategoryNames) \
    X(GDALSetRasterColorInterpretation) \
    X(GDALSetRasterColorTable) \
    X(OCTDestroyCoordinateTransformation) \
    X(OCTNewCoordinateTransformation) \
    X(OGRGeometryTypeToName) \
    X(OGR_FD_GetFieldCount) \
    X(OGR_FD_GetFieldDefn) \
    X(OGR_FD_GetFieldIndex) \
    X(OGR_F_Create) \
    X(OGR_F_Destroy) \
    X(OGR_F_GetFieldAsDouble) \
    X(OGR_F_GetFieldAsInteger64) \
    X(OGR_F_GetFieldAsString) \
    X(OGR_F_GetFieldCount) \
    X(OGR_F_GetFieldDefnRef) \
    X(OGR_F_GetGeometryRef) \
    X(OGR_F_IsFieldSetAndNotNull) \
    X(OGR_F_SetFieldDouble) \
    X(OGR_F_SetFieldInteger) \
    X(OGR_F_SetFieldNull) \
    X(OGR_F_SetFieldString) \
    X(OGR_F_SetGeometryDirectly) \
    X(OGR_Fld_Create) \
    X(OGR_Fld_Destroy) \
    X(OGR_Fld_GetNameRef) \
    X(OGR_Fld_GetType) \
    X(OGR_GT_Flatten) \
    X(OGR_GT_IsCurve) \
    X(OGR_G_CreateGeometry) \
    X(OGR_G_DestroyGeometry) \
    X(OGR_G_GetGeometryCount) \
    X(OGR_G_GetGeometryRef) \
    X(OGR_G_GetGeometryType) \
    X(OGR_G_GetLinearGeometry) \
    X(OGR_G_GetPointCount) \
    X(OGR_G_GetX) \
    X(OGR_G_GetY) \
    X(OGR_G_IsEmpty) \
    X(OGR_G_SetPoint_2D) \
    X(OGR_G_Transform) \
    X(OGR_GetFieldTypeName) \
    X(OGR_L_CreateFeature) \
    X(OGR_L_CreateField) \
    X(OGR_L_GetFeatureCount) \
    X(OGR_L_GetGeomType) \
    X(OGR_L_GetLayerDefn) \
    X(OGR_L_GetName) \
    X(OGR_L_GetNextFeature) \
    X(OGR_L_GetSpatialRef) \
    X(OGR_L_ResetReading) \
    X(OGR_L_SetAttributeFilter) \
    X(OGR_L_TestCapability) \
    X(OSRClone) \
    X(OSRCopyGeogCSFrom) \
    X(OSRDestroySpatialReference) \
    X(OSRExportToProj4) \
    X(OSRExportToWktEx) \
    X(OSRImportFromEPSG) \
    X(OSRIsGeographic) \
    X(OSRIsSame) \
    X(OSRNewSpatialReference) \
    X(OSRSetAxisMappingStrategy) \
    X(OSRSetFromUserInput) \
    X(VSIFree) \
    X(VSIGetMemFileBuffer) \
    X(VSIUnlink)

namespace orva::exchange {

// One member per listed function, under the function's own name. The struct must stand before the
// #defines, which would otherwise rewrite the names as they are declared.
struct GdalApi {
    // The source file runs the same list through the lookup macro, so members and lookups cannot
    // drift apart.
    ORVA_GDAL_FUNCTIONS(ORVA_LIBRARY_ENTRY)
};

// The table, GDAL loaded on the first call (thread-safe). A GDAL that cannot be loaded or lacks
// a function throws std::runtime_error with the reason: the installation is broken.
const GdalApi& Gdal();

}  // namespace orva::exchange

// Outside the file that fills the table, each name is its entry.
#ifndef ORVA_GDAL_TABLE_ITSELF
#define CPLErrorReset (::orva::exchange::Gdal().CPLErrorReset)
// A macro is not expanded again inside its own replacement, so the inner name reaches the member.
// Having no parameters, these macros replace the bare name as well, so a function can also be
// passed as a pointer. Any use may be the one that loads GDAL, and so may throw; later uses find
// the finished table.
#define CPLGetErrorHandlerUserData (::orva::exchange::Gdal().CPLGetErrorHandlerUserData)
// Each pushed handler needs its own pop, also on early returns, or it stays in force for later
// GDAL calls on the thread. The user data given at the push is what the handler gets back from
// CPLGetErrorHandlerUserData.
#define CPLPopErrorHandler (::orva::exchange::Gdal().CPLPopErrorHandler)
#define CPLPushErrorHandlerEx (::orva::exchange::Gdal().CPLPushErrorHandlerEx)
// Adding to a string list can move it, so the returned pointer must replace the old one; the same
// holds for CSLSetNameValue. CSLDestroy frees the list with its strings.
#define CSLAddString (::orva::exchange::Gdal().CSLAddString)
#define CSLDestroy (::orva::exchange::Gdal().CSLDestroy)
#define CSLSetNameValue (::orva::exchange::Gdal().CSLSetNameValue)
// Filling the table does not register drivers; this must run before a driver is looked up or a
// dataset opened.
#define GDALAllRegister (::orva::exchange::Gdal().GDALAllRegister)
// Closing writes out what is pending and ends the life of the layers and bands obtained from the
// dataset.
#define GDALClose (::orva::exchange::Gdal().GDALClose)
#define GDALCreate (::orva::exchange::Gdal().GDALCreate)
// The caller keeps ownership of a color table even after setting it on a band, and frees it with
// GDALDestroyColorTable.
#define GDALCreateColorTable (::orva::exchange::Gdal().GDALCreateColorTable)
#define GDALDatasetCommitTransaction (::orva::exchange::Gdal().GDALDatasetCommitTransaction)
#define GDALDatasetCreateLayer (::orva::exchange::Gdal().GDALDatasetCreateLayer)
// Layers belong to the dataset and are not freed by the caller.
#define GDALDatasetGetLayer (::orva::exchange::Gdal().GDALDatasetGetLayer)
#define GDALDatasetGetLayerByName (::orva::exchange::Gdal().GDALDatasetGetLayerByName)
#define GDALDatasetGetLayerCount (::orva::exchange::Gdal().GDALDatasetGetLayerCount)
#define GDALDatasetStartTransaction (::orva::exchange::Gdal().GDALDatasetStartTransaction)
#define GDALDestroyColorTable (::orva::exchange::Gdal().GDALDestroyColorTable)
#define GDALGetDriverByName (::orva::exchange::Gdal().GDALGetDriverByName)
#define GDALGetMetadataItem (::orva::exchange::Gdal().GDALGetMetadataItem)
#define GDALGetRasterBand (::orva::exchange::Gdal().GDALGetRasterBand)
#define GDALIdentifyDriverEx (::orva::exchange::Gdal().GDALIdentifyDriverEx)
#define GDALOpenEx (::orva::exchange::Gdal().GDALOpenEx)
#define GDALRasterIO (::orva::exchange::Gdal().GDALRasterIO)
#define GDALSetColorEntry (::orva::exchange::Gdal().GDALSetColorEntry)
#define GDALSetGCPs (::orva::exchange::Gdal().GDALSetGCPs)
#define GDALSetGeoTransform (::orva::exchange::Gdal().GDALSetGeoTransform)
#define GDALSetProjection (::orva::exchange::Gdal().GDALSetProjection)
#define GDALSetRasterCategoryNames (::orva::exchange::Gdal().GDALSetRasterCategoryNames)
#define GDALSetRasterColorInterpretation (::orva::exchange::Gdal().GDALSetRasterColorInterpretation)
#define GDALSetRasterColorTable (::orva::exchange::Gdal().GDALSetRasterColorTable)
#define OCTDestroyCoordinateTransformation (::orva::exchange::Gdal().OCTDestroyCoordinateTransformation)
// The transformation does not take over the two reference systems; all three are freed separately.
#define OCTNewCoordinateTransformation (::orva::exchange::Gdal().OCTNewCoordinateTransformation)
#define OGRGeometryTypeToName (::orva::exchange::Gdal().OGRGeometryTypeToName)
#define OGR_FD_GetFieldCount (::orva::exchange::Gdal().OGR_FD_GetFieldCount)
#define OGR_FD_GetFieldDefn (::orva::exchange::Gdal().OGR_FD_GetFieldDefn)
#define OGR_FD_GetFieldIndex (::orva::exchange::Gdal().OGR_FD_GetFieldIndex)
#define OGR_F_Create (::orva::exchange::Gdal().OGR_F_Create)
#define OGR_F_Destroy (::orva::exchange::Gdal().OGR_F_Destroy)
#define OGR_F_GetFieldAsDouble (::orva::exchange::Gdal().OGR_F_GetFieldAsDouble)
#define OGR_F_GetFieldAsInteger64 (::orva::exchange::Gdal().OGR_F_GetFieldAsInteger64)
// The string belongs to the feature and lasts only until the next such call, so it must be copied
// to be kept.
#define OGR_F_GetFieldAsString (::orva::exchange::Gdal().OGR_F_GetFieldAsString)
#define OGR_F_GetFieldCount (::orva::exchange::Gdal().OGR_F_GetFieldCount)
#define OGR_F_GetFieldDefnRef (::orva::exchange::Gdal().OGR_F_GetFieldDefnRef)
// Borrowed from the feature: it must not be destroyed, nor used once the feature is gone.
#define OGR_F_GetGeometryRef (::orva::exchange::Gdal().OGR_F_GetGeometryRef)
// The numeric getters give 0 for a missing value, so this test is what tells it from a real zero.
#define OGR_F_IsFieldSetAndNotNull (::orva::exchange::Gdal().OGR_F_IsFieldSetAndNotNull)
#define OGR_F_SetFieldDouble (::orva::exchange::Gdal().OGR_F_SetFieldDouble)
#define OGR_F_SetFieldInteger (::orva::exchange::Gdal().OGR_F_SetFieldInteger)
#define OGR_F_SetFieldNull (::orva::exchange::Gdal().OGR_F_SetFieldNull)
#define OGR_F_SetFieldString (::orva::exchange::Gdal().OGR_F_SetFieldString)
// Hands the geometry over to the feature, so the caller must not destroy it afterwards.
#define OGR_F_SetGeometryDirectly (::orva::exchange::Gdal().OGR_F_SetGeometryDirectly)
// Creating a layer field copies the definition, which still has to be destroyed by its maker.
#define OGR_Fld_Create (::orva::exchange::Gdal().OGR_Fld_Create)
#define OGR_Fld_Destroy (::orva::exchange::Gdal().OGR_Fld_Destroy)
#define OGR_Fld_GetNameRef (::orva::exchange::Gdal().OGR_Fld_GetNameRef)
#define OGR_Fld_GetType (::orva::exchange::Gdal().OGR_Fld_GetType)
// Drops the Z and M variants, so a point with height compares equal to wkbPoint.
#define OGR_GT_Flatten (::orva::exchange::Gdal().OGR_GT_Flatten)
#define OGR_GT_IsCurve (::orva::exchange::Gdal().OGR_GT_IsCurve)
#define OGR_G_CreateGeometry (::orva::exchange::Gdal().OGR_G_CreateGeometry)
#define OGR_G_DestroyGeometry (::orva::exchange::Gdal().OGR_G_DestroyGeometry)
#define OGR_G_GetGeometryCount (::orva::exchange::Gdal().OGR_G_GetGeometryCount)
#define OGR_G_GetGeometryRef (::orva::exchange::Gdal().OGR_G_GetGeometryRef)
#define OGR_G_GetGeometryType (::orva::exchange::Gdal().OGR_G_GetGeometryType)
// Returns a new geometry for the caller to destroy, unlike OGR_G_GetGeometryRef, whose result
// stays with its parent.
#define OGR_G_GetLinearGeometry (::orva::exchange::Gdal().OGR_G_GetLinearGeometry)
#define OGR_G_GetPointCount (::orva::exchange::Gdal().OGR_G_GetPointCount)
#define OGR_G_GetX (::orva::exchange::Gdal().OGR_G_GetX)
#define OGR_G_GetY (::orva::exchange::Gdal().OGR_G_GetY)
#define OGR_G_IsEmpty (::orva::exchange::Gdal().OGR_G_IsEmpty)
#define OGR_G_SetPoint_2D (::orva::exchange::Gdal().OGR_G_SetPoint_2D)
// Changes the geometry in place; one that is still needed in its old coordinates has to be cloned
// or transformed back.
#define OGR_G_Transform (::orva::exchange::Gdal().OGR_G_Transform)
#define OGR_GetFieldTypeName (::orva::exchange::Gdal().OGR_GetFieldTypeName)
#define OGR_L_CreateFeature (::orva::exchange::Gdal().OGR_L_CreateFeature)
#define OGR_L_CreateField (::orva::exchange::Gdal().OGR_L_CreateField)
// Without the force argument a layer may answer -1 when counting would be costly.
#define OGR_L_GetFeatureCount (::orva::exchange::Gdal().OGR_L_GetFeatureCount)
#define OGR_L_GetGeomType (::orva::exchange::Gdal().OGR_L_GetGeomType)
#define OGR_L_GetLayerDefn (::orva::exchange::Gdal().OGR_L_GetLayerDefn)
#define OGR_L_GetName (::orva::exchange::Gdal().OGR_L_GetName)
// The caller owns each returned feature and destroys it. The read position is kept in the layer,
// so two loops over the same layer disturb each other.
#define OGR_L_GetNextFeature (::orva::exchange::Gdal().OGR_L_GetNextFeature)
// Borrowed from the layer and null when it has no reference system; OSRClone makes a copy that
// outlives the dataset.
#define OGR_L_GetSpatialRef (::orva::exchange::Gdal().OGR_L_GetSpatialRef)
#define OGR_L_ResetReading (::orva::exchange::Gdal().OGR_L_ResetReading)
#define OGR_L_SetAttributeFilter (::orva::exchange::Gdal().OGR_L_SetAttributeFilter)
#define OGR_L_TestCapability (::orva::exchange::Gdal().OGR_L_TestCapability)
#define OSRClone (::orva::exchange::Gdal().OSRClone)
#define OSRCopyGeogCSFrom (::orva::exchange::Gdal().OSRCopyGeogCSFrom)
#define OSRDestroySpatialReference (::orva::exchange::Gdal().OSRDestroySpatialReference)
#define OSRExportToProj4 (::orva::exchange::Gdal().OSRExportToProj4)
// The exported text is allocated by GDAL and freed with VSIFree; the same goes for
// OSRExportToProj4.
#define OSRExportToWktEx (::orva::exchange::Gdal().OSRExportToWktEx)
#define OSRImportFromEPSG (::orva::exchange::Gdal().OSRImportFromEPSG)
#define OSRIsGeographic (::orva::exchange::Gdal().OSRIsGeographic)
#define OSRIsSame (::orva::exchange::Gdal().OSRIsSame)
#define OSRNewSpatialReference (::orva::exchange::Gdal().OSRNewSpatialReference)
// Decides whether coordinates follow the authority's order, which is latitude first for EPSG:4326,
// or longitude first as GIS files usually do.
#define OSRSetAxisMappingStrategy (::orva::exchange::Gdal().OSRSetAxisMappingStrategy)
#define OSRSetFromUserInput (::orva::exchange::Gdal().OSRSetFromUserInput)
// CPLFree is itself a macro for VSIFree, so code that writes CPLFree comes through this entry too.
#define VSIFree (::orva::exchange::Gdal().VSIFree)
// If the call seizes the buffer, the caller frees it with VSIFree; otherwise it belongs to the
// memory file and is gone after VSIUnlink.
#define VSIGetMemFileBuffer (::orva::exchange::Gdal().VSIGetMemFileBuffer)
#define VSIUnlink (::orva::exchange::Gdal().VSIUnlink)
#endif
