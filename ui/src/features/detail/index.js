// The icon detail panel beside the grid while an icon is selected (App
// renders it). Filled by the detail panel's issue.
export const IconDetailPanel = null;
