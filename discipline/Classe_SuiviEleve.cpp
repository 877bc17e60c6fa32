/*
 * Keeps the follow-up entries of a school year and prepares them for the entry dialog and for a
 * pupil's history. A fixed table indexed by the follow-up code supplies labels and pictures, and
 * related codes form families whose choices the dialog offers and converts back into a code. The
 * history joins the pupil's entries with his documents, then sorts them by the date text that each
 * row carries. Other helpers check an entry before it is saved and give the name behind a user
 * code.
 */
#include "discipline/Classe_SuiviEleve.h"

#include "core/SqlValues.h"
#include "core/base/DateRoutines.h"
#include "model/student/Class_DocumentsEleve.h"

#include <QDate>

#include <cmath>

namespace {

// Indexed by TYPE_SUIVI.
constexpr TTypeSuivi kTypesSuivi[kNombreTypesSuivi] = {
    {0, 1, "Téléphone", "Contact tél. reçu", 11, "Appel téléphonique reçu"},
    {1, 1, "Téléphone", "Contact tél. effectué", 10, "Appel téléphonique émis"},
    {2, 2, "Rendez-vous", "Rendez-vous fixé par l'école", 5, "Rendez-vous fixé par l'école"},
    {3, 4, "Courrier", "Courrier reçu", 1, "Courrier reçu"},
    {4, 4, "Courrier", "Courrier envoyé", 0, "Courrier envoyé"},
    {5, 5, "Notes", "Notes", 4, "Note"},
    {6, 7, "Courriel", "Mail reçu", 3, "Mail reçu"},
    {7, 7, "Courriel", "Mail envoyé", 2, "Mail envoyé"},
    // The dialog records PMS contacts under 8: the report says so.
    {8, 8, "Centre PMS", "Pms", 9, "Contact PMS"},
    {9, 9, "Réunion", "Réunion", 8, "Réunion"},
    {10, 2, "Rendez-vous", "Rendez-vous demandé int.ext.)", 7, "Rendez-vous demandé pers. ext."},
    {11, 2, "Rendez-vous", "Absent au rendez-vous", 6, "Absence au rendez-vous"},
};

// The labels are UTF-8 byte strings with accents and must be decoded as such.
QString SuiviTexte(const char *s)
{
    return QString::fromUtf8(s);
}

// The family's codes for the first, second and third choice.
struct SuiviFamilleCodes
{
    int premier, second, troisieme;
};

// Each code of a family leads to the same three choices, so an entry can be opened from whichever
// code it has. The value -1 marks a choice that is not offered, and a code without a family stands
// alone: 5 gives 5, -1, -1.
SuiviFamilleCodes SuiviCodesFamille(int kind)
{
    switch (kind) {
    case 0:
    case 1:
        return {1, 0, -1};
    case 2:
    case 10:
    case 11:
        return {2, 10, 11};
    case 3:
    case 4:
        return {4, 3, -1};
    case 6:
    case 7:
        return {7, 6, -1};
    default:
        return {kind, -1, -1};
    }
}

// "dd/mm/yyyy" read back as a day; 0 when it is not one.
double SuiviJour(const QString &texte)
{
    // The format is strict, so a text in another layout also counts as no date.
    const QDate d = QDate::fromString(texte, QStringLiteral("dd/MM/yyyy"));
    return d.isValid() ? TDateTime::FromDate(d).Value() : 0.0;
}

} // namespace

// The year must be known before Load, since SetSQL puts it in the query.
TSuivisEleves::TSuivisEleves(int anneeScolaire) : m_annee(anneeScolaire)
{
    Load();
}

void TSuivisEleves::WriteItem(int index)
{
    const TSuiviEleve *s = GetItem(index);
    auto field = [this](const char *c) -> TField & { return Query->FieldByName(QLatin1String(c)); };
    field("ELEVE_ID").SetAsInteger(s->ELEVE_ID);
    field("TYPE_SUIVI").SetAsInteger(s->TYPE_SUIVI);
    // The event's day only.
    SetFieldDate(field("DATE"), TDateTime(std::floor(s->DATE.Value())));
    SetFieldText(field("REMARQUE"), s->REMARQUE);
    SetFieldText(field("CODE_USER"), s->CODE_USER);
    // The year written is the item's own and not that of the list, so a new entry must have it set
    // before the save.
    field("ANNEE_SCOLAIRE").SetAsInteger(s->ANNEE_SCOLAIRE);
}

void TSuivisEleves::LoadItems()
{
    while (!Query->Eof()) {
        auto *s = new TSuiviEleve;
        s->Id = static_cast<int>(Query->FieldByName(QStringLiteral("SUIVI_ELEVE_ID")).AsInteger());
        s->ELEVE_ID = static_cast<int>(Query->FieldByName(QStringLiteral("ELEVE_ID")).AsInteger());
        s->TYPE_SUIVI = static_cast<int>(Query->FieldByName(QStringLiteral("TYPE_SUIVI")).AsInteger());
        s->DATE = Query->FieldByName(QStringLiteral("DATE")).AsDateTime();
        s->REMARQUE = Query->FieldByName(QStringLiteral("REMARQUE")).AsString();
        s->CODE_USER = Query->FieldByName(QStringLiteral("CODE_USER")).AsString();
        s->ANNEE_SCOLAIRE =
            static_cast<int>(Query->FieldByName(QStringLiteral("ANNEE_SCOLAIRE")).AsInteger());
        Items.append(s);
        Query->Next();
    }
}

void TSuivisEleves::SetSQL()
{
    // The year is an integer of the program.
    SelectSQL = QStringLiteral("SELECT * FROM SUIVI_ELEVE where ANNEE_SCOLAIRE=") + QString::number(m_annee);
    KeyField = QStringLiteral("SUIVI_ELEVE_ID");
    CounterName = QStringLiteral("SUIVI_ELEVE");
}

// The code is used directly as the index, so the rows of the table must stay in code order. Null
// for an unknown code is what lets the callers fall back to -1 or an empty text.
const TTypeSuivi *TypeSuivi(int code)
{
    return code >= 0 && code < kNombreTypesSuivi ? &kTypesSuivi[code] : nullptr;
}

int IconeSuivi(int code)
{
    const TTypeSuivi *t = TypeSuivi(code);
    return t ? t->Icone : -1;
}

QString LibelleRapportSuivi(int code)
{
    const TTypeSuivi *t = TypeSuivi(code);
    return t ? SuiviTexte(t->LibelleRapport) : QString();
}

// Together with CodeSuiviChoisi this must give the code back: 10 opens on Recu, which is the
// second choice of its family and so 10 again; 2 opens on Envoyer and stays 2.
TChoixSuivi ChoixInitialSuivi(int kind)
{
    switch (kind) {
    case 0:
    case 3:
    case 6:
    case 10:
        return TChoixSuivi::Recu;
    case 11:
        return TChoixSuivi::Absent;
    default:
        return TChoixSuivi::Envoyer;
    }
}

// The texts follow the family's order, and TypeSuivi drops the missing ones: kind 0 lists the
// texts of codes 1 and 0.
QStringList ChoixSuivi(int kind)
{
    const SuiviFamilleCodes c = SuiviCodesFamille(kind);
    QStringList choix;
    for (int code : {c.premier, c.second, c.troisieme})
        if (const TTypeSuivi *t = TypeSuivi(code))
            choix << SuiviTexte(t->Choix);
    return choix;
}

// For kind 5, Recu finds -1 and the result is 5. For kind 3, Envoyer gives 4.
int CodeSuiviChoisi(int kind, TChoixSuivi choix)
{
    const SuiviFamilleCodes c = SuiviCodesFamille(kind);
    const int code =
        choix == TChoixSuivi::Recu ? c.second : (choix == TChoixSuivi::Absent ? c.troisieme : c.premier);
    // A choice the family does not offer keeps the family's own code.
    return code < 0 ? c.premier : code;
}

QString RemarqueSuivi(const QString &texte)
{
    QString r = texte;
    r.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    return r;
}

// The period runs past the school year to 15 September: for 2023 it ends on 15/09/2024.
TDateTime DateFinSuivi(int anneeScolaire)
{
    return TDateTime::EncodeDate(anneeScolaire + 1, 9, 15);
}

// The description is checked first, so it is the one reported when both are wrong. Times are cut
// off and both limits are included: an entry at 18:30 on the last day is accepted.
TRefusSuivi VerifieSuivi(const QString &description, TDateTime date, TDateTime debut, TDateTime fin)
{
    if (description.trimmed().isEmpty())
        return TRefusSuivi::Description;
    const double jour = std::floor(date.Value());
    if (jour < std::floor(debut.Value()) || jour > std::floor(fin.Value()))
        return TRefusSuivi::Date;
    return TRefusSuivi::Aucun;
}

QString MessageRefusSuivi(TRefusSuivi refus)
{
    switch (refus) {
    case TRefusSuivi::Description:
        return QStringLiteral("Veuillez insérer le détail de ce suivi");
    case TRefusSuivi::Date:
        return QStringLiteral("La date indiqué se trouve en dehors de l'année scolaire.");
    case TRefusSuivi::Aucun:
        break;
    }
    return {};
}

// Each row points to either a follow-up or a document, the other pointer being null. Nothing is
// copied, so both sources must outlive the result. The documents are not filtered by pupil: the
// caller passes the right ones.
QList<TElementHistorique> ElementsHistorique(const TSuivisEleves &suivis, int eleveId,
                                             const QList<TDocumentEleve *> &documents)
{
    QList<TElementHistorique> elements;
    for (int i = 0; i < suivis.Count(); ++i) {
        TSuiviEleve *s = suivis.GetItem(i);
        if (s->ELEVE_ID == eleveId)
            elements.append({FormatDateShort(s->DATE), s, nullptr});
    }
    for (TDocumentEleve *d : documents)
        elements.append({FormatDateShort(d->DATE_ENVOI), nullptr, d});
    return elements;
}

// Newest first, with the rows whose text is not a dd/mm/yyyy date at the end in their original
// order.
void TriHistorique(QList<TElementHistorique> &elements)
{
    QList<TElementHistorique> dates, sansDate;
    QList<double> jours;
    for (const TElementHistorique &e : elements) {
        const double j = SuiviJour(e.DateTexte);
        if (j == 0.0) {
            sansDate.append(e);
        } else {
            dates.append(e);
            jours.append(j);
        }
    }
    // Days and rows are swapped together to stay aligned. Days 3, 5, 4 become 5, 3, 4 after the
    // first round and 5, 4, 3 after the second.
    for (qsizetype i = 0; i < dates.size(); ++i)
        for (qsizetype j = i + 1; j < dates.size(); ++j)
            if (jours[i] < jours[j]) {
                dates.swapItemsAt(i, j);
                jours.swapItemsAt(i, j);
            }
    elements = dates + sansDate;
}

// The status numbers depend on the route: 4 gives picture 13 on route 4 but 14 on route 3. Any
// other route has no picture.
int IconeSms(int route, int statut)
{
    if (route == 3) {
        if (statut == 0 || statut == 100 || statut == 110)
            return 13;
        return statut == 200 ? 12 : 14;
    }
    if (route == 4) {
        if (statut == 0 || statut == 4)
            return 13;
        if (statut == 1 || statut == 8 || statut == 10)
            return 12;
        return 14;
    }
    return -1;
}

// The route matters for an SMS alone.
int IconeDocument(const TDocumentEleve &document, int route)
{
    switch (document.TYPE_COMMUNIC) {
    case tcLettre:
        return 0;
    case tcCourriel:
        return 2;
    case tcSms:
        return IconeSms(route, document.SMS_STATUS);
    default:
        return -1;
    }
}

// Falls back to the code when the user is unknown or has neither name, so an entry still shows who
// wrote it. A blank code gives an empty text without a query.
QString NomUtilisateurSuivi(const QString &code)
{
    if (code.trimmed().isEmpty())
        return {};
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("SELECT NOM, PRENOM FROM UTILISATEUR WHERE UPPER(USER_CODE) = UPPER(:sCode)"));
    q.ParamByName(QStringLiteral("sCode")).SetAsString(code);
    q.Open();
    if (q.Eof())
        return code;
    const QString nom = q.FieldByName(QStringLiteral("NOM")).AsString();
    const QString prenom = q.FieldByName(QStringLiteral("PRENOM")).AsString();
    if (nom.trimmed().isEmpty() && prenom.trimmed().isEmpty())
        return code;
    return nom + QLatin1Char(' ') + prenom;
}
