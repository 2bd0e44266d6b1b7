import { useState } from 'react';
import { translate } from '../../shared/language.js';
import SeriesNameDialog from './SeriesNameDialog.jsx';

// Asks which series the picked files go to: an existing imported series or a
// new name. A chip (and the preset) chooses its own series; a typed name goes
// where `resolve` sends it. Either way `confirm` gets { id, collection }.
export default function ImportTargetDialog({ language, count, chips, preset, resolve, importing, confirm, close }) {
  const [name, set_name] = useState(() => translate(language, preset.shown_name));
  const [chosen, set_chosen] = useState(preset);
  const target = chosen ?? resolve(name);
  const choose = (chip) => {
    set_name(translate(language, chip.shown_name));
    set_chosen(chip);
  };
  return (
    <SeriesNameDialog
      language={language}
      title={`导入 ${count} 幅 SVG 到插画系列`}
      form_class="modal-form import-target"
      name={name}
      change_name={(text) => {
        set_name(text);
        set_chosen(null);
      }}
      name_label="目标插画系列名称"
      placeholder="输入系列名称（默认：我的导入）"
      submit={() => {
        if (!importing) confirm({ id: target.id, collection: target.collection });
      }}
      submit_label="确认导入"
      submit_disabled={importing}
      close={close}
    >
      <p className="modal-text">可选择已有自定义系列，或直接输入新系列名称进行分类管理。</p>
      <div className="search-chips">
        {chips.map((chip) => (
          <button
            key={chip.id}
            type="button"
            className={`chip${chip.id === target.id ? ' is-active' : ''}`}
            aria-pressed={chip.id === target.id}
            onClick={() => choose(chip)}
          >
            {translate(language, chip.shown_name)}
          </button>
        ))}
      </div>
    </SeriesNameDialog>
  );
}
