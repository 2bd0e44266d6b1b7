// The catalog dialog (online icon sets, custom-set import). Filled by the
// dialogs issue; App renders it while the catalog is open.
export const CatalogDialog = null;
