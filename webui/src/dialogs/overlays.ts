import type { ComponentType } from 'react';

/**
 * Dialogs that stay mounted on every route and open when the native side speaks (a download
 * source, an update offer). The application root renders each of them once.
 */
export const pageOverlays: ComponentType[] = [];
