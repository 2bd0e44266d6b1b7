// The trash workspace. App disables the rail entry while this is null; the
// trash issue fills it.
export const TrashView = null;
