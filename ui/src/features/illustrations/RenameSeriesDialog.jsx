import { useState } from 'react';
import { pick, translate } from '../../shared/language.js';
import SeriesNameDialog from './SeriesNameDialog.jsx';

// Renames a series for the user only: its id and its data stay.
export default function RenameSeriesDialog({ language, shown_name, save, close }) {
  const [name, set_name] = useState(shown_name);
  const trimmed = name.trim();
  return (
    <SeriesNameDialog
      language={language}
      title={pick(language, '重命名插画系列', 'Rename Series')}
      form_class="modal-form"
      name={name}
      change_name={set_name}
      name_label={pick(language, '插画系列名称', 'Series name')}
      placeholder={pick(language, '输入新名称', 'Enter new name')}
      submit={() => {
        if (trimmed) save(trimmed);
      }}
      submit_label={translate(language, '保存')}
      submit_disabled={!trimmed}
      close={close}
    />
  );
}
