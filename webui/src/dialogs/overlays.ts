import type { ComponentType } from 'react';
import { DownloadSourceOverlay } from './DownloadSourceOverlay';
import { UpdateOverlay } from './UpdateOverlay';

/**
 * Dialogs that stay mounted on every route and open when the native side speaks (a download
 * source, an update offer). The application root renders each of them once.
 */
export const pageOverlays: ComponentType[] = [DownloadSourceOverlay, UpdateOverlay];
