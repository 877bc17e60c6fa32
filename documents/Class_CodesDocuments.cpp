/*
 * Loads the merge-field codes of one use from CODE_DOCUMENTS at construction and keeps an ordered
 * selection of their names. SetSQL picks the rows by usage and LoadItems turns them into objects.
 * The selection lives both in m_selection and in the codes' Selected and SelectionIndex, which
 * Select and Deselect update together before calling Renumber. While m_group is set, entry 0
 * belongs to it. TEcole caches the list-report codes and uses them to name the fields of a pupil
 * table.
 */
#include "documents/Class_CodesDocuments.h"

#include "core/FieldFlags.h"
#include "core/base/Exception.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TMemTable.h"

TCodesDocuments::TCodesDocuments(int usage) : TDistributor(true), m_usage(usage)
{
    // Called once m_usage is set, because SetSQL builds its filter from it.
    Load();
}

void TCodesDocuments::SetSQL()
{
    QString filtre;
    switch (m_usage) {
    case 1: filtre = QStringLiteral(" WHERE TYPE_USAGE = 1 OR TYPE_USAGE = 3"); break;
    case 2: filtre = QStringLiteral(" WHERE TYPE_USAGE = 2 OR TYPE_USAGE = 3"); break;
    // Labels are chosen by a column of their own, whatever the code's TYPE_USAGE.
    case 3: filtre = QStringLiteral(" WHERE TYPE_ETIQUETTE = 1"); break;
    default: break;
    }
    SelectSQL = QStringLiteral("SELECT CODEDOCUMENT_ID, NOM_CODE, LIBELLE_CHAMPS, PARENT_ID, FLG_STATIC, TYPE_USAGE, "
                               "TYPE_ETIQUETTE FROM CODE_DOCUMENTS") +
                filtre + QStringLiteral(" ORDER BY CODEDOCUMENT_ID");
    KeyField = QStringLiteral("CODEDOCUMENT_ID");
}

void TCodesDocuments::LoadItems()
{
    TQuery &q = *Query;
    while (!q.Eof()) {
        auto *c = new TCodeDocument;
        Items.append(c);
        c->Id = q.FieldByName(QStringLiteral("CODEDOCUMENT_ID")).AsInteger();
        c->NomCode = q.FieldByName(QStringLiteral("NOM_CODE")).AsString();
        c->LibelleChamps = q.FieldByName(QStringLiteral("LIBELLE_CHAMPS")).AsString();
        c->ParentId = q.FieldByName(QStringLiteral("PARENT_ID")).AsInteger();
        c->Statique = FlagIsOne(q.FieldByName(QStringLiteral("FLG_STATIC")));
        c->TypeUsage = q.FieldByName(QStringLiteral("TYPE_USAGE")).AsInteger();
        c->Etiquette = FlagIsOne(q.FieldByName(QStringLiteral("TYPE_ETIQUETTE")));
        q.Next();
    }
}

void TCodesDocuments::WriteItem(int)
{
    throw Exception(QStringLiteral("Les codes de fusion des documents ne sont pas modifiables."));
}

TCodeDocument *TCodesDocuments::FindById(int id) const
{
    for (TBaseObject *item : Items)
        if (item->Id == id)
            return static_cast<TCodeDocument *>(item);
    return nullptr;
}

TCodeDocument *TCodesDocuments::FindByNomCode(const QString &name) const
{
    for (TBaseObject *item : Items)
        if (static_cast<TCodeDocument *>(item)->NomCode == name)
            return static_cast<TCodeDocument *>(item);
    return nullptr;
}

// Walks the names in order, so a name held twice ends with its later place: with CLASSE, NOM,
// CLASSE the code CLASSE gets 1, then 3.
void TCodesDocuments::Renumber()
{
    for (int i = 0; i < m_selection.size(); ++i)
        if (TCodeDocument *c = FindByNomCode(m_selection[i]))
            c->SelectionIndex = i + 1;
}

// A name already present is refused, even when it is there as the grouping entry.
void TCodesDocuments::Select(TCodeDocument *code)
{
    if (!code || code->Selected > 0 || m_selection.contains(code->NomCode))
        return;
    code->Selected = 1;
    m_selection.append(code->NomCode);
    // Set here as well because Renumber reaches just the first code of a name; a later namesake
    // would keep 0.
    code->SelectionIndex = int(m_selection.size());
    Renumber();
}

void TCodesDocuments::Deselect(TCodeDocument *code)
{
    if (!code || code->Selected <= 0)
        return;
    code->Selected = 0;
    code->SelectionIndex = 0;
    // The grouping code's own entry stays first when its column is also in
    // the sort order.
    const int from = m_group ? 1 : 0;
    const int at = int(m_selection.indexOf(code->NomCode, from));
    if (at >= 0)
        m_selection.removeAt(at);
    Renumber();
}

void TCodesDocuments::SetGroup(TCodeDocument *code)
{
    if (!code || code == m_group)
        return;
    // Entry 0 is the former group's own, so removing it leaves the sort order intact.
    if (m_group && !m_selection.isEmpty())
        m_selection.removeFirst();
    m_group = code;
    m_selection.prepend(code->NomCode);
}

void TCodesDocuments::ClearGroup()
{
    if (!m_group)
        return;
    if (!m_selection.isEmpty())
        m_selection.removeFirst();
    m_group = nullptr;
}

void TCodesDocuments::GetSelectionText(QString &text) const
{
    for (const QString &name : m_selection) {
        if (!text.isEmpty())
            text += QLatin1Char(';');
        text += name;
    }
}

QString TCodesDocuments::GetSelectionText() const
{
    QString text;
    GetSelectionText(text);
    return text;
}

QString TCodesDocuments::GetDisplayName(const TCodeDocument *code)
{
    if (!code)
        return QString();
    return code->Titre.isEmpty() ? code->NomCode : code->Titre;
}

TCodesDocuments *TEcole::GetCodesDocuments()
{
    // Callers that receive this cached list share its selection.
    return Cache(TCacheEcole::CodesDocuments).GetOrCreate<TCodesDocuments>(
        [] { return std::make_unique<TCodesDocuments>(2); });
}

void TEcole::RemplitDonneesEleves(TMemTable &donnees, bool avecSortis)
{
    TCodesDocuments *codes = GetCodesDocuments();
    RemplitDonneesEleves(donnees, avecSortis, [codes](int numero) {
        // A number not among the codes of usage 2 gives an empty name.
        const TCodeDocument *code = codes->FindById(numero);
        return code ? code->NomCode : QString();
    });
}
