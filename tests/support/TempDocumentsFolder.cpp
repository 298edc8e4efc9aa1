/*
 * Exports folder_'s path; folder_ is built first, being declared earlier.
 */
#include "support/TempDocumentsFolder.h"

namespace testsupport {

TempDocumentsFolder::TempDocumentsFolder()
    : variable_("TARVOFX_DOCUMENTS_DIR", folder_.path()) {}

}  // namespace testsupport
