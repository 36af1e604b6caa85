// Zoom and pan of the screenshot viewer: a zoom from 1 to 6 and an offset in pixels of the
// picture's centre from the stage's centre.

export interface ViewerTransform {
  zoom: number;
  x: number;
  y: number;
}

export const minZoom = 1;
export const maxZoom = 6;
export const unzoomed: ViewerTransform = { zoom: 1, x: 0, y: 0 };

/**
 * Zooms by `factor` about `anchor` (measured from the stage's centre), so that the point under
 * the anchor stays where it is. At the limits nothing changes; back at 1 the picture is centred.
 */
export function zoomBy(t: ViewerTransform, factor: number, anchor: { x: number; y: number }): ViewerTransform {
  let zoom = Math.min(maxZoom, Math.max(minZoom, t.zoom * factor));
  // Steps that multiply back to 1 (1.25 then 0.8) land within rounding of it.
  if (Math.abs(zoom - 1) < 1e-9) zoom = 1;
  if (zoom === t.zoom) return t;
  if (zoom === 1) return unzoomed;
  const r = zoom / t.zoom;
  return { zoom, x: anchor.x - r * (anchor.x - t.x), y: anchor.y - r * (anchor.y - t.y) };
}

export const isUnzoomed = (t: ViewerTransform) => t.zoom === 1 && t.x === 0 && t.y === 0;

/** The zoom as the toolbar shows it: "195%". */
export const zoomText = (zoom: number) => `${Math.round(zoom * 100)}%`;
