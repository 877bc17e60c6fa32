/*
 * Loads, searches and writes the catalogue of school subjects, and converts their category between
 * a number and its stored hexadecimal digit. LoadItems and WriteItem mirror each other column by
 * column, including the official codes that some databases lack. Adding and modifying both pass
 * through Add, which refuses a label already taken. The searches scan the list in memory, whereas
 * IsUtilisee asks the database.
 */
#include "model/school/Classe_Matieres.h"

#include "core/FieldFlags.h"

#include "core/FieldFlags.h"
#include "core/SqlValues.h"
#include "core/base/NumberRoutines.h"

// Positions are stored data: entry 10, "Information interne", is the category written as "A", and
// entry 13 is written as "D". New labels go at the end, since an insertion would rename the
// categories of existing rows.
const QStringList MatiereCategories = {QString(),
                                       QStringLiteral("Religion"),
                                       QStringLiteral("Langue"),
                                       QStringLiteral("Filles - Garçons"),
                                       QStringLiteral("Stage"),
                                       QStringLiteral("Competence"),
                                       QStringLiteral("Qualification"),
                                       QStringLiteral("CEB - Eveil"),
                                       QStringLiteral("CEB - Français"),
                                       QStringLiteral("CEB - Mathématique"),
                                       QStringLiteral("Information interne"),
                                       QStringLiteral("Cours personnalisé"),
                                       QStringLiteral("Paramédical"),
                                       QStringLiteral("CEB - Sciences")};

const QStringList SousMatiereTypes = {QString(), QStringLiteral("Langue 1"), QStringLiteral("Langue 2"),
                                      QStringLiteral("Langue 3")};

// Trims, then reads base 16 in either case: " a " gives 10. Empty text, a leading sign and letters
// beyond F all end in the exception. The length is not limited here, so "1F" gives 31.
int HexTextToInt(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    // No sign: a category is one digit.
    const int value = !t.isEmpty() && t[0].isLetterOrNumber() ? t.toInt(&ok, 16) : 0;
    // The ok flag is still false when the first character was refused, so both kinds of bad text
    // raise here, with the text as received.
    if (!ok)
        throw EConvertError(QStringLiteral("'$%1' n'est pas une valeur entière correcte").arg(text));
    return value;
}

// Upper case, to match the stored form: 10 gives "A" and 0 gives "0". A value above 15 would give
// two characters.
QString IntToHexText(int value)
{
    return QString::number(value, 16).toUpper();
}

namespace {
// Older databases lack the official codes, or the later ones of them: the
// columns are used in this order up to the first one missing.
const char *const kOfficialCodeColumns[] = {"CODE_OFFICIEL", "CODE_OFFICIEL_LM2", "CODE_OFFICIEL_LM3"};

bool IsLinkedCategory(int category)
{
    return category == kMatiereReligion || category == kMatiereLangue || category == kMatiereFillesGarcons;
}
} // namespace

// Category 0 is a main subject whatever its link. Religion, language and girls-boys subjects are
// main ones while CODE_LIEN is empty, and the other categories are not main at all.
bool TMatiere::IsMatierePrincipale() const
{
    return TYPE_MATIERE == 0 || (IsLinkedCategory(TYPE_MATIERE) && CODE_LIEN.isEmpty());
}

// Differs from the linked categories above: a girls-boys subject with a link can still be
// attributed, whereas a linked religion or language cannot.
bool TMatiere::IsAttribuable() const
{
    return !((TYPE_MATIERE == kMatiereReligion || TYPE_MATIERE == kMatiereLangue) && !CODE_LIEN.isEmpty());
}

// Pads to four digits, so 57 gives "0057" and a five-digit code stays whole. Zero stands for no
// code and gives a null string instead of "0000".
QString TMatiere::GetCodeOfficielTexte() const
{
    const QString text = QStringLiteral("%1").arg(CODE_OFFICIEL, 4, 10, QLatin1Char('0'));
    return text == QLatin1String("0000") ? QString() : text;
}

TMatieres::TMatieres()
{
    // Virtual calls made during this constructor reach the overrides of this class, not those of a
    // class derived from it.
    Load();
}

void TMatieres::SetSQL()
{
    // Selecting every column lets LoadItems look for the optional ones by name; naming a column
    // that the database lacks would make the whole select fail.
    SelectSQL = QStringLiteral("SELECT * FROM MATIERES ORDER BY LIBELLE_OFFICIEL");
    KeyField = QStringLiteral("MATIEREID");
    CounterName = QStringLiteral("MATIERES");
}

void TMatieres::LoadItems()
{
    while (!Query->Eof()) {
        auto *m = new TMatiere;
        // The subject joins the list before its fields are read, so it already has a holder if a
        // conversion below raises.
        Items.append(m);
        m->Id = Query->FieldByName(QStringLiteral("MATIEREID")).AsInteger();
        m->LIBELLE_OFFICIEL = Query->FieldByName(QStringLiteral("LIBELLE_OFFICIEL")).AsString();
        m->LIBELLE_COURT = Query->FieldByName(QStringLiteral("LIBELLE_COURT")).AsString();
        m->CODE_LIEN = Query->FieldByName(QStringLiteral("CODE_LIEN")).AsString();
        // There is no guard here: a category that is not hexadecimal text ends the load with
        // EConvertError.
        m->TYPE_MATIERE = HexTextToInt(Query->FieldByName(QStringLiteral("TYPE_MATIERE")).AsString());
        m->TYPE_SOUSMATIERE = StrToInt(Query->FieldByName(QStringLiteral("TYPE_SOUSMATIERE")).AsString());
        // Kept in the order of kOfficialCodeColumns, since both are walked with the same index.
        // Codes from the first missing column onwards stay at 0.
        int *targets[] = {&m->CODE_OFFICIEL, &m->CODE_OFFICIEL_LM2, &m->CODE_OFFICIEL_LM3};
        for (int i = 0; i < 3; ++i) {
            const TField *f = Query->FindField(QString::fromLatin1(kOfficialCodeColumns[i]));
            if (!f)
                break;
            *targets[i] = f->AsInteger();
        }
        m->FLG_EVAL_PROGRESSIVE = FlagIsOne(Query->FieldByName(QStringLiteral("FLG_EVAL_PROGRESSIVE")));
        m->FLG_FONDAMENTAL = FlagIsOne(Query->FieldByName(QStringLiteral("FLG_FONDAMENTAL")));
        Query->Next();
    }
}

void TMatieres::WriteItem(int index)
{
    const TMatiere *m = GetItem(index);
    SetFieldText(Query->FieldByName(QStringLiteral("LIBELLE_OFFICIEL")), m->LIBELLE_OFFICIEL);
    SetFieldText(Query->FieldByName(QStringLiteral("LIBELLE_COURT")), m->LIBELLE_COURT);
    // The category is written as a hexadecimal digit and the sub-type in decimal, the same two
    // forms that LoadItems reads.
    Query->FieldByName(QStringLiteral("TYPE_MATIERE")).SetAsString(IntToHexText(m->TYPE_MATIERE));
    Query->FieldByName(QStringLiteral("TYPE_SOUSMATIERE")).SetAsString(QString::number(m->TYPE_SOUSMATIERE));
    SetFieldText(Query->FieldByName(QStringLiteral("CODE_LIEN")), m->CODE_LIEN);
    // Same order as kOfficialCodeColumns, and the same stop at the first missing column as when
    // loading.
    const int codes[] = {m->CODE_OFFICIEL, m->CODE_OFFICIEL_LM2, m->CODE_OFFICIEL_LM3};
    for (int i = 0; i < 3; ++i) {
        TField *f = Query->FindField(QString::fromLatin1(kOfficialCodeColumns[i]));
        if (!f)
            break;
        SetFieldInteger(*f, codes[i]);
    }
    SetFlagOneOrNull(Query->FieldByName(QStringLiteral("FLG_EVAL_PROGRESSIVE")), m->FLG_EVAL_PROGRESSIVE);
    SetFlagOneOrNull(Query->FieldByName(QStringLiteral("FLG_FONDAMENTAL")), m->FLG_FONDAMENTAL);
}

TMatiere *TMatieres::FindById(int id) const
{
    return FindItemById<TMatiere>(Items, id);
}

// Ignores case and outer spaces, so " maths " meets "Maths". The subject passed as except is
// skipped by address, which lets it keep its own label when modified; it is dereferenced, so it
// must not be null.
TMatiere *TMatieres::FindByLibelle(const QString &label, const TMatiere *except) const
{
    const QString wanted = label.trimmed();
    for (TBaseObject *item : Items) {
        auto *m = static_cast<TMatiere *>(item);
        if (m != except && m->FLG_FONDAMENTAL == except->FLG_FONDAMENTAL &&
            m->LIBELLE_OFFICIEL.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return m;
    }
    return nullptr;
}

TMatiere *TMatieres::Add(TMatiere *subject)
{
    // Tested before the list is touched: when this raises, the list is unchanged and the caller
    // still holds the subject.
    if (FindByLibelle(subject->LIBELLE_OFFICIEL, subject))
        throw EMatiereExist(QStringLiteral("Une matière avec un nom identique existe déjà dans le système"));
    TDistributor::Add(subject);
    // A sub-type has meaning for languages alone, so a subject moved to another category loses its
    // old one here.
    if (subject->TYPE_MATIERE != kMatiereLangue)
        subject->TYPE_SOUSMATIERE = 0;
    return subject;
}

bool TMatieres::IsUtilisee(const TMatiere *subject)
{
    // A subject without a positive identifier has no row that others could refer to, so the
    // database is not asked.
    if (subject->Id <= 0)
        return false;
    return RowExists(QStringLiteral("MATIERES_CLASSES"), QStringLiteral("MATIEREID"),
                     QString::number(subject->Id));
}

// Compares the code exactly, case included, and returns the first match in list order. An empty
// code finds the first subject of the category that has no link.
TMatiere *TMatieres::FindByCategoryAndLink(int category, const QString &code) const
{
    for (TBaseObject *item : Items) {
        auto *m = static_cast<TMatiere *>(item);
        if (m->TYPE_MATIERE == category && m->CODE_LIEN == code)
            return m;
    }
    return nullptr;
}

TMatiere *TMatieres::FindReligionParLien(const QString &code) const
{
    return FindByCategoryAndLink(kMatiereReligion, code);
}

TMatiere *TMatieres::FindLangueParLien(const QString &code) const
{
    return FindByCategoryAndLink(kMatiereLangue, code);
}

TMatiere *TMatieres::FindFillesGarconsParLien(const QString &code) const
{
    return FindByCategoryAndLink(kMatiereFillesGarcons, code);
}

int TMatieres::CountFondamental() const
{
    int n = 0;
    for (TBaseObject *item : Items)
        n += static_cast<TMatiere *>(item)->FLG_FONDAMENTAL ? 1 : 0;
    return n;
}
