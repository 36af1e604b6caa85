// A full-window viewer of a game's screenshots: previous and next, thumbnails, zoom about the
// pointer or the centre (buttons, keys, wheel, double-click) and panning while zoomed.

import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { Icon } from '../components/Icon';
import { PictureBox } from '../components/PictureBox';
import { translate } from '../i18n/i18n';
import { isUnzoomed, unzoomed, zoomBy, zoomText, maxZoom, type ViewerTransform } from './viewerZoom';

interface Props {
  pictures: string[];
  index: number;
  onIndex: (index: number) => void;
  onClose: () => void;
}

const keyStep = 1.25;
const wheelStep = 1.18;
const doubleClickZoom = 2.5;
const centre = { x: 0, y: 0 };

export function ScreenshotViewer({ pictures, index, onIndex, onClose }: Props) {
  const [t, setT] = useState<ViewerTransform>(unzoomed);
  const [drag, setDrag] = useState<{ pointer: number; startX: number; startY: number; from: ViewerTransform } | null>(null);
  const stage = useRef<HTMLDivElement>(null);
  // The picture that failed to load shows the placeholder instead of the engine's broken icon.
  const [failed, setFailed] = useState<string | null>(null);
  const count = pictures.length;
  const shown = Math.min(Math.max(0, index), count - 1);

  // Changing the picture resets zoom and offset.
  useEffect(() => {
    setT(unzoomed);
    setDrag(null);
  }, [shown]);

  const go = (by: number) => {
    if (count < 2) return;
    onIndex((shown + by + count) % count);
  };

  /** A point of the window, measured from the stage's centre. */
  const fromCentre = (clientX: number, clientY: number) => {
    const r = stage.current?.getBoundingClientRect();
    if (!r) return centre;
    return { x: clientX - (r.left + r.width / 2), y: clientY - (r.top + r.height / 2) };
  };

  const latest = useRef({ go, onClose });
  latest.current = { go, onClose };
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      switch (e.key) {
        case 'Escape':
          latest.current.onClose();
          break;
        case 'ArrowLeft':
          latest.current.go(-1);
          break;
        case 'ArrowRight':
          latest.current.go(1);
          break;
        case '+':
        case '=':
          setT((v) => zoomBy(v, keyStep, centre));
          break;
        case '-':
        case '_':
          setT((v) => zoomBy(v, 1 / keyStep, centre));
          break;
        case '0':
          setT(unzoomed);
          break;
        default:
          return;
      }
      e.preventDefault();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  // The wheel zooms and never scrolls the page beneath (a listener that may cancel it).
  useEffect(() => {
    const el = stage.current;
    if (!el) return;
    const onWheel = (e: WheelEvent) => {
      e.preventDefault();
      if (e.deltaY === 0) return;
      const r = el.getBoundingClientRect();
      const anchor = { x: e.clientX - (r.left + r.width / 2), y: e.clientY - (r.top + r.height / 2) };
      setT((v) => zoomBy(v, e.deltaY < 0 ? wheelStep : 1 / wheelStep, anchor));
    };
    el.addEventListener('wheel', onWheel, { passive: false });
    return () => el.removeEventListener('wheel', onWheel);
  }, []);

  const onPointerDown = (e: ReactPointerEvent<HTMLImageElement>) => {
    if (t.zoom <= 1 || e.button !== 0) return;
    e.preventDefault();
    e.currentTarget.setPointerCapture?.(e.pointerId);
    setDrag({ pointer: e.pointerId, startX: e.clientX, startY: e.clientY, from: t });
  };
  const onPointerMove = (e: ReactPointerEvent<HTMLImageElement>) => {
    if (!drag || e.pointerId !== drag.pointer) return;
    setT({ zoom: drag.from.zoom, x: drag.from.x + e.clientX - drag.startX, y: drag.from.y + e.clientY - drag.startY });
  };
  const endDrag = (e: ReactPointerEvent<HTMLImageElement>) => {
    if (drag && e.pointerId === drag.pointer) setDrag(null);
  };

  if (count === 0) return null;
  const cursor = t.zoom > 1 ? (drag ? 'grabbing' : 'grab') : 'zoom-in';
  return (
    <div
      className="viewer enter"
      data-testid="viewer"
      role="dialog"
      aria-modal="true"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <div className="viewer-top">
        <span className="viewer-position" data-testid="viewer-position">
          {shown + 1} / {count}
        </span>
        <button type="button" className="viewer-button" title={translate('lightboxClose')} aria-label={translate('lightboxClose')} onClick={onClose}>
          <Icon name="close" size={22} />
        </button>
      </div>
      <div
        className="viewer-stage"
        ref={stage}
        data-testid="viewer-stage"
        onDoubleClick={(e) => {
          if (t.zoom > 1) setT(unzoomed);
          else setT((v) => zoomBy(v, doubleClickZoom, fromCentre(e.clientX, e.clientY)));
        }}
      >
        {failed === pictures[shown] ? (
          <div className="picture-placeholder viewer-missing" data-testid="picture-placeholder">
            <Icon name="sports_esports" size={64} />
          </div>
        ) : (
          <img
            className={drag ? 'viewer-picture dragging' : 'viewer-picture'}
            data-testid="viewer-picture"
            src={pictures[shown]}
            alt=""
            draggable={false}
            style={{ transform: `translate(${t.x}px, ${t.y}px) scale(${t.zoom})`, cursor }}
            data-zoom={t.zoom}
            data-x={t.x}
            data-y={t.y}
            onPointerDown={onPointerDown}
            onPointerMove={onPointerMove}
            onPointerUp={endDrag}
            onPointerCancel={endDrag}
            onError={() => setFailed(pictures[shown])}
          />
        )}
        {count >= 2 ? (
          <>
            <button
              type="button"
              className="viewer-arrow prev"
              title={translate('lightboxPrev')}
              aria-label={translate('lightboxPrev')}
              onClick={() => go(-1)}
              onDoubleClick={(e) => e.stopPropagation()}
            >
              <Icon name="chevron_left" size={30} />
            </button>
            <button
              type="button"
              className="viewer-arrow next"
              title={translate('lightboxNext')}
              aria-label={translate('lightboxNext')}
              onClick={() => go(1)}
              onDoubleClick={(e) => e.stopPropagation()}
            >
              <Icon name="chevron_right" size={30} />
            </button>
          </>
        ) : null}
      </div>
      <div className="viewer-toolbar">
        <button
          type="button"
          className="viewer-button"
          title={translate('lightboxZoomOut')}
          aria-label={translate('lightboxZoomOut')}
          disabled={t.zoom <= 1}
          onClick={() => setT((v) => zoomBy(v, 1 / keyStep, centre))}
        >
          <Icon name="zoom_out" size={20} />
        </button>
        <span className="viewer-zoom" data-testid="viewer-zoom">
          {zoomText(t.zoom)}
        </span>
        <button
          type="button"
          className="viewer-button"
          title={translate('lightboxZoomIn')}
          aria-label={translate('lightboxZoomIn')}
          disabled={t.zoom >= maxZoom}
          onClick={() => setT((v) => zoomBy(v, keyStep, centre))}
        >
          <Icon name="zoom_in" size={20} />
        </button>
        <span className="viewer-divider" />
        <button
          type="button"
          className="viewer-button"
          title={translate('lightboxReset')}
          aria-label={translate('lightboxReset')}
          disabled={isUnzoomed(t)}
          onClick={() => setT(unzoomed)}
        >
          <Icon name="restart_alt" size={20} />
        </button>
      </div>
      {count >= 2 ? (
        <div className="viewer-thumbs" data-testid="viewer-thumbs">
          {pictures.map((p, i) => (
            <button type="button" key={i} className={i === shown ? 'viewer-thumb current' : 'viewer-thumb'} onClick={() => onIndex(i)}>
              <PictureBox src={p} className="thumb-picture" iconSize={20} />
            </button>
          ))}
        </div>
      ) : null}
    </div>
  );
}
