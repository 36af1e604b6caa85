// The catalogue by platform, language and category, in three sort orders and numbered pages.
// The view stays mounted once shown; the portal filters and pages, the view chooses the page
// size from its width so that every page fills whole rows.

import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { fetchFilters, fetchSearch } from '../bridge/client';
import { resolveImageUrl } from '../bridge/format';
import { useImageBase } from '../bridge/hooks';
import { currentRoute, navigateTo, setReturnRoute } from '../app/router';
import { BusyIndicator } from '../components/BusyIndicator';
import { LoadFailed } from '../components/LoadFailed';
import { Icon } from '../components/Icon';
import { PageBar } from '../components/PageBar';
import { SelectList, type SelectOption } from '../components/SelectList';
import { translate } from '../i18n/i18n';
import { CoverCard } from './GameCards';
import {
  columnsFor,
  reaimPage,
  rowsPerPage,
  saveQuery,
  savedQuery,
  sortOrders,
  startingQuery,
  totalPages,
  type ClassifyQuery,
} from './classifyState';
import { gameIdOf, recordsOf, textOf, type GameRecord } from './records';
import type { KeptViewProps } from './types';

/** Size changes settle for this long before the columns are measured again. */
export const resizeSettleMs = 80;

interface FilterOptions {
  platforms: SelectOption[];
  languages: SelectOption[];
  categories: SelectOption[];
}

const optionsOf = (value: unknown): SelectOption[] =>
  recordsOf(value).map((o) => ({ id: textOf(o.id), name: textOf(o.name) }));

function buildOptions(answer: { categories: unknown; languages: unknown; emulators: unknown }): FilterOptions {
  const all: SelectOption = { id: '0', name: translate('filterAll') };
  return {
    platforms: optionsOf(answer.emulators),
    languages: [all, ...optionsOf(answer.languages)],
    categories: [all, ...optionsOf(answer.categories)],
  };
}

interface Results {
  games: GameRecord[];
  total: number;
  loading: boolean;
  hasLoaded: boolean;
  /** The latest search failed: the view offers to try again. */
  failed: boolean;
}

/** `arg` is the decoded search keyword ("" for the plain category view). */
export function ClassifyView({ arg: keyword, active }: KeptViewProps) {
  const imageBase = useImageBase();
  const [query, setQuery] = useState<ClassifyQuery>(() => startingQuery(keyword));
  const [columns, setColumns] = useState(0);
  const [visit, setVisit] = useState(0);
  const [results, setResults] = useState<Results>({ games: [], total: 0, loading: false, hasLoaded: false, failed: false });
  const [options, setOptions] = useState<FilterOptions>({ platforms: [], languages: [], categories: [] });

  const box = useRef<HTMLDivElement>(null);
  const queryNow = useRef(query);
  const columnsNow = useRef(columns);
  const activeNow = useRef(active);
  activeNow.current = active;
  const keywordShown = useRef(keyword);
  const sequence = useRef(0);

  /** Sets the query; a change made while the view is shown is also saved. */
  const commit = useCallback((next: ClassifyQuery) => {
    queryNow.current = next;
    setQuery(next);
    if (activeNow.current) saveQuery(next);
  }, []);

  /** New columns from the measured width; the page is re-aimed to keep its first game in view. */
  const measured = useCallback(
    (base: ClassifyQuery): ClassifyQuery => {
      const width = box.current ? box.current.clientWidth : 0;
      const next = columnsFor(width);
      const old = columnsNow.current;
      if (next === old) return base;
      columnsNow.current = next;
      setColumns(next);
      if (old === 0 || next === 0) return base;
      const page = reaimPage(base.page, old * rowsPerPage, next * rowsPerPage);
      return page === base.page ? base : { ...base, page };
    },
    [],
  );

  useEffect(() => {
    let live = true;
    fetchFilters().then(
      (answer) => live && setOptions(buildOptions(answer)),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, []);

  // A new keyword starts from its own saved query or the defaults; coming back to the view takes
  // the saved query (a detail page or another page life may have changed it); every visit asks
  // for its page again. Runs before the search below, so that no stale query goes out.
  useLayoutEffect(() => {
    let next = queryNow.current;
    let changed = false;
    if (keywordShown.current !== keyword) {
      keywordShown.current = keyword;
      setResults((r) => ({ ...r, hasLoaded: false }));
      next = startingQuery(keyword);
      changed = true;
    } else if (active) {
      const saved = savedQuery();
      if (saved && saved.keyword === keyword) {
        next = saved;
        changed = true;
      }
    }
    if (active) {
      const aimed = measured(next);
      if (aimed !== next) saveQuery(aimed);
      if (aimed !== next) changed = true;
      next = aimed;
      setVisit((v) => v + 1);
    }
    if (changed) {
      queryNow.current = next;
      setQuery(next);
    }
  }, [active, keyword, measured]);

  // The width after every size change, once it has been still for a moment.
  useEffect(() => {
    const el = box.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const observer = new ResizeObserver(() => {
      if (timer !== undefined) clearTimeout(timer);
      timer = setTimeout(() => {
        timer = undefined;
        if (!activeNow.current) return;
        const base = queryNow.current;
        const next = measured(base);
        if (next !== base) commit(next);
      }, resizeSettleMs);
    });
    observer.observe(el);
    return () => {
      observer.disconnect();
      if (timer !== undefined) clearTimeout(timer);
    };
  }, [measured, commit]);

  const pageSize = columns * rowsPerPage;

  // The search: only the answer of the latest request counts.
  useEffect(() => {
    if (!activeNow.current || visit === 0 || pageSize === 0) return;
    const mine = ++sequence.current;
    setResults((r) => ({ ...r, loading: true }));
    fetchSearch(query.page, pageSize, query.categoryId, query.emulatorId, query.orderBy, query.language, query.keyword).then(
      (answer) => {
        if (sequence.current !== mine) return;
        setResults({ games: recordsOf(answer.games), total: answer.total, loading: false, hasLoaded: true, failed: false });
      },
      () => {
        if (sequence.current !== mine) return;
        setResults((r) => ({ ...r, games: [], loading: false, failed: true }));
      },
    );
  }, [visit, pageSize, query.page, query.categoryId, query.emulatorId, query.orderBy, query.language, query.keyword]);

  // A total that shrank below the current page moves to the last page.
  const pages = totalPages(results.total, pageSize);
  useEffect(() => {
    if (!active || results.loading || !results.hasLoaded || results.total <= 0) return;
    if (queryNow.current.page > pages) commit({ ...queryNow.current, page: pages });
  }, [active, results, pages, commit]);

  const change = (patch: Partial<ClassifyQuery>) => commit({ ...queryNow.current, ...patch });

  const open = (gameId: string) => {
    if (gameId === '') return;
    saveQuery(queryNow.current);
    setReturnRoute(currentRoute().full);
    navigateTo(`detail/${gameId}`);
  };

  const ready = columns > 0;
  const filters: Array<[string, SelectOption[], string, (id: string) => void]> = [
    [translate('filterPlatform'), options.platforms, query.emulatorId, (id) => change({ emulatorId: id, page: 1 })],
    [translate('filterLanguage'), options.languages, query.language, (id) => change({ language: id, page: 1 })],
    [translate('filterCategory'), options.categories, query.categoryId, (id) => change({ categoryId: id, page: 1 })],
  ];

  return (
    <section className="catalogue-page classify" data-testid="view-classify" data-keyword={keyword}>
      <div className="page-head">
        {keyword ? (
          <>
            <h1 className="headline-xl">{translate('searchResults')}</h1>
            <p className="section-subtitle keyword-line">
              {translate('keywordLabel')}
              <span className="keyword" data-testid="keyword">
                {keyword}
              </span>
              <button type="button" className="link-button small" onClick={() => navigateTo('classify')}>
                <Icon name="close" size={16} />
                {translate('clear')}
              </button>
            </p>
          </>
        ) : (
          <>
            <h1 className="headline-xl">{translate('gameCategories')}</h1>
            <p className="section-subtitle">{translate('classifySubtitle')}</p>
          </>
        )}
      </div>

      <div className="filter-bar" data-testid="classify-filters">
        {filters.map(([label, list, value, onChange]) => (
          <label key={label} className="filter-item">
            <span className="filter-label">{label}:</span>
            <SelectList options={list} value={value} onChange={onChange} label={label} />
          </label>
        ))}
        <span className="filter-divider" />
        <div className="segmented" role="group">
          {sortOrders.map((s) => (
            <button
              type="button"
              key={s.order}
              className={query.orderBy === s.order ? 'segment chosen' : 'segment'}
              aria-pressed={query.orderBy === s.order}
              data-order={s.order}
              onClick={() => change({ orderBy: s.order, page: 1 })}
            >
              {translate(s.key)}
            </button>
          ))}
        </div>
      </div>

      <div className="classify-results" ref={box} data-testid="classify-results" data-columns={columns}>
        {!ready || results.loading ? (
          <BusyIndicator text={translate('loading')} minHeight="40vh" />
        ) : results.failed ? (
          <LoadFailed testId="classify-failed" />
        ) : results.games.length === 0 ? (
          <div className="empty-state" data-testid="classify-empty">
            <p>{translate('noMatchingGames')}</p>
          </div>
        ) : (
          <div className="classify-grid" style={{ gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))` }} data-testid="classify-grid">
            {results.games.map((game, i) => (
              <CoverCard
                key={`${gameIdOf(game)}:${i}`}
                game={game}
                picture={resolveImageUrl(imageBase, textOf(game.icon))}
                detailed
                hoverText={translate('details')}
                onOpen={open}
              />
            ))}
          </div>
        )}
      </div>
      {ready ? <PageBar page={query.page} total={pages} onPage={(page) => change({ page })} /> : null}
    </section>
  );
}
