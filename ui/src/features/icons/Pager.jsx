import { icon_pager_pages } from '../../lib/pagers.js';
import SharedPager from '../../shared/Pager.jsx';

export default function Pager({ language, page, pages, loading, go }) {
  return (
    <SharedPager
      language={language}
      page={page}
      pages={pages}
      buttons={icon_pager_pages(page + 1, pages)}
      loading={loading}
      go={go}
      previous_label="上一页"
      next_label="下一页"
    />
  );
}
