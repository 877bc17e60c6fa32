/*
 * Loads and saves the learning-support records of a pupil and turns their values into texts,
 * colours and picture numbers for the screens. Flags, dates and document ids are copied field by
 * field, while the text columns are driven by one list of column names that the load and the save
 * both walk. The list of records is reached through the pupil's cache, which builds it on first
 * use. The remaining functions are plain rules on values passed in, without database access.
 */
#include "discipline/Class_InfosApprentissage.h"

#include "core/SqlValues.h"
#include "core/base/Clock.h"
#include "model/student/Class_Eleve.h"

#include <memory>

namespace {

// These names are both the database columns and the keys of Textes. A name added here is read and
// written without other code, but the table must have the column.
const char *const kApprMemos[] = {
    "BESOINS_SPECIFIQUES",  "PRISE_EN_CHARGE",       "SITUATION_FAMILIALE", "NOTES",
    "AMENAGEMENT_MATERIEL", "AMENAGEMENT_ORGANISAT", "AMENAGEMENT_PEDA"};
const char *const kApprTests[] = {"FLUDITE_LECTURE",       "COMPRE_SENS_GLOBAL", "COMPRE_EXPLICITE",
                                  "COMPRE_IMPLICITE",      "QUESTION_FERME",     "QUESTION_OUVERTE_BREVE",
                                  "QUESTION_OUVERTE_DEVEL"};
// Suffixes, not full columns: with the partner MEDICAL, "FAX" becomes MEDICAL_FAX.
const char *const kApprContact[] = {"DENOMINATION", "CONTACT",   "DATE", "ADRESSE", "CODE_POSTAL",
                                    "LOCALITE",     "TELEPHONE", "FAX",  "EMAIL"};

struct ApprDocument
{
    const char *id;
    const char *date;
};
// The position gives the kind, kind 1 being entry 0. The order must agree with the switches of
// DocumentId, DateDocument and SetDocument, or a document would be saved in another one's columns.
constexpr ApprDocument kApprDocuments[] = {{"DOC_ETOILE_ID", "DATE_DOC_ETOILE"},
                                           {"DOC_TESTAUDIOVIS_ID", "DATE_DOC_TESTAUDIOVIS"},
                                           {"DOC_PLAN_ACTION_ID", "DATE_DOC_PLAN_ACTION"},
                                           {"DOC_EVAL_PLAN_ACT_ID", "DATE_DOC_EVAL_PLAN_ACT"}};

const QColor kApprRouge(255, 0, 0);
const QColor kApprVert(0, 128, 0);

} // namespace

// An unknown kind gives 0, the same answer as no document.
int TInfoApprentissage::DocumentId(int kind) const
{
    switch (kind) {
    case 1:
        return DOC_ETOILE_ID;
    case 2:
        return DOC_TESTAUDIOVIS_ID;
    case 3:
        return DOC_PLAN_ACTION_ID;
    case 4:
        return DOC_EVAL_PLAN_ACT_ID;
    default:
        return 0;
    }
}

TDateTime TInfoApprentissage::DateDocument(int kind) const
{
    switch (kind) {
    case 1:
        return DATE_DOC_ETOILE;
    case 2:
        return DATE_DOC_TESTAUDIOVIS;
    case 3:
        return DATE_DOC_PLAN_ACTION;
    case 4:
        return DATE_DOC_EVAL_PLAN_ACT;
    default:
        return {};
    }
}

// The identifier and its date are set together so that they stay a pair. An unknown kind changes
// nothing.
void TInfoApprentissage::SetDocument(int kind, int piaId, TDateTime date)
{
    switch (kind) {
    case 1:
        DOC_ETOILE_ID = piaId;
        DATE_DOC_ETOILE = date;
        break;
    case 2:
        DOC_TESTAUDIOVIS_ID = piaId;
        DATE_DOC_TESTAUDIOVIS = date;
        break;
    case 3:
        DOC_PLAN_ACTION_ID = piaId;
        DATE_DOC_PLAN_ACTION = date;
        break;
    case 4:
        DOC_EVAL_PLAN_ACT_ID = piaId;
        DATE_DOC_EVAL_PLAN_ACT = date;
        break;
    default:
        break;
    }
}

// Looks at four of the seven memos; care, family situation and notes do not count. A column that
// was never set reads as an empty text.
bool TInfoApprentissage::HasBesoinsSpecifiques() const
{
    for (const char *c :
         {"BESOINS_SPECIFIQUES", "AMENAGEMENT_MATERIEL", "AMENAGEMENT_ORGANISAT", "AMENAGEMENT_PEDA"})
        if (!Texte(QLatin1String(c)).trimmed().isEmpty())
            return true;
    return false;
}

const QStringList &PartenairesApprentissage()
{
    static const QStringList partenaires{QStringLiteral("MEDICAL"), QStringLiteral("PARAMEDICAL"),
                                         QStringLiteral("PSYCHOMEDICAL"), QStringLiteral("AVIQ"),
                                         QStringLiteral("PHARE")};
    return partenaires;
}

// Built once, at the first call: 7 memos, 7 tests, 9 contact columns for each of the 5 partners
// and 2 extra ones for AVIQ and PHARE, 61 names in all.
const QStringList &ColonnesTexteApprentissage()
{
    static const QStringList colonnes = [] {
        QStringList c;
        for (const char *m : kApprMemos)
            c << QLatin1String(m);
        for (const char *t : kApprTests)
            c << QLatin1String(t);
        for (const QString &p : PartenairesApprentissage()) {
            for (const char *x : kApprContact)
                c << p + QLatin1Char('_') + QLatin1String(x);
            // These two partners also have a column for the person in charge.
            if (p == QLatin1String("AVIQ") || p == QLatin1String("PHARE"))
                c << p + QStringLiteral("_RESPONSABLE");
        }
        return c;
    }();
    return colonnes;
}

// The id is stored before Load because the SELECT text is made from it.
TInfosApprentissage::TInfosApprentissage(int eleveId) : m_eleveId(eleveId)
{
    Load();
}

void TInfosApprentissage::SetSQL()
{
    // The pupil's id is an integer of the program.
    SelectSQL =
        QStringLiteral("SELECT * FROM INFO_APPRENTISSAGE WHERE ELEVE_ID = %1 ORDER BY INFO_APPRENTISSAGE_ID")
            .arg(m_eleveId);
    KeyField = QStringLiteral("INFO_APPRENTISSAGE_ID");
    CounterName = QStringLiteral("INFO_APPRENTISSAGE");
}

void TInfosApprentissage::LoadItems()
{
    auto number = [this](const char *c) {
        return static_cast<int>(Query->FieldByName(QLatin1String(c)).AsInteger());
    };
    auto date = [this](const char *c) { return Query->FieldByName(QLatin1String(c)).AsDateTime(); };
    while (!Query->Eof()) {
        auto *i = new TInfoApprentissage;
        i->Id = number("INFO_APPRENTISSAGE_ID");
        i->ELEVE_ID = number("ELEVE_ID");
        i->FLG_CEB = number("FLG_CEB");
        i->DATE_CEB = date("DATE_CEB");
        i->FLG_INTEGRATION = number("FLG_INTEGRATION");
        i->DATE_INTEGRATION = date("DATE_INTEGRATION");
        i->TYPE_INTEGRATION = number("TYPE_INTEGRATION");
        // Kinds start at 1 and the table at 0, hence k - 1: kind 3 reads DOC_PLAN_ACTION_ID and
        // its date.
        for (int k = 1; k <= 4; ++k)
            i->SetDocument(k, number(kApprDocuments[k - 1].id), date(kApprDocuments[k - 1].date));
        for (const QString &c : ColonnesTexteApprentissage())
            i->SetTexte(c, Query->FieldByName(c).AsString());
        Items.append(i);
        Query->Next();
    }
}

void TInfosApprentissage::WriteItem(int index)
{
    const TInfoApprentissage *i = GetItem(index);
    auto field = [this](const char *c) -> TField & { return Query->FieldByName(QLatin1String(c)); };
    // The pupil comes from the list and not from the item, so a new record needs no ELEVE_ID of
    // its own to be filed under the right pupil.
    field("ELEVE_ID").SetAsInteger(m_eleveId);
    SetFieldIntegerAlways(field("FLG_CEB"), i->FLG_CEB);
    SetFieldDate(field("DATE_CEB"), i->DATE_CEB);
    SetFieldIntegerAlways(field("FLG_INTEGRATION"), i->FLG_INTEGRATION);
    SetFieldDate(field("DATE_INTEGRATION"), i->DATE_INTEGRATION);
    SetFieldIntegerAlways(field("TYPE_INTEGRATION"), i->TYPE_INTEGRATION);
    // Mirrors the loop in LoadItems; both must keep the same numbering.
    for (int k = 1; k <= 4; ++k) {
        SetFieldIntegerAlways(field(kApprDocuments[k - 1].id), i->DocumentId(k));
        SetFieldDate(field(kApprDocuments[k - 1].date), i->DateDocument(k));
    }
    for (const QString &c : ColonnesTexteApprentissage())
        SetFieldText(Query->FieldByName(c), i->Texte(c));
    // The school year's lists of changed records read it.
    SetFieldDateTime(field("DATE_MODIF"), Clock::Now());
}

// The list is built at the first request, which reads the database, and then stays in the cache
// slot. The cache holds it, so the caller must not delete the pointer.
TInfosApprentissage *TEleve::GetInfosApprentissage()
{
    return Cache.Slot(TCacheEleve::InfosApprentissage).GetOrCreate<TInfosApprentissage>([this] {
        return std::make_unique<TInfosApprentissage>(ELEVE_ID);
    });
}

// Empties the slot, so the next request reads the records again. A pointer obtained earlier must
// not be used after this call.
void TEleve::ReleaseInfosApprentissage()
{
    Cache.Slot(TCacheEleve::InfosApprentissage).Release();
}

// The record stores the position, so the order must not change: 3 is "temporaire totale". A new
// type goes at the end.
const QStringList &TypesIntegration()
{
    static const QStringList types{
        QString(), QStringLiteral("permanente totale"), QStringLiteral("permanente partielle"),
        QStringLiteral("temporaire totale"), QStringLiteral("temporaire patielle")};
    return types;
}

// The chosen wording is copied into the memo and searched there later by AjouteTroubles. A text
// changed here is no longer recognised in memos already written and would be added a second time.
const QStringList &ListeTroubles()
{
    static const QStringList troubles{QStringLiteral("asperger"),
                                      QStringLiteral("bégaiement"),
                                      QStringLiteral("daltonisme"),
                                      QStringLiteral("déficience mentale légère"),
                                      QStringLiteral("déficience mentale modérée à sévère"),
                                      QStringLiteral("dyscalculie"),
                                      QStringLiteral("dysgraphie"),
                                      QStringLiteral("dyslexie"),
                                      QStringLiteral("dysorthographie"),
                                      QStringLiteral("dysphasie"),
                                      QStringLiteral("dyspraxie"),
                                      QStringLiteral("handicap physique mobilité réduite"),
                                      QStringLiteral("handicap sensoriel aveugle malvoyant"),
                                      QStringLiteral("handicap sensoriel sourd malentendant"),
                                      QStringLiteral("HPI"),
                                      QStringLiteral("maladies invalidantes"),
                                      QStringLiteral("syndrome dysexécutif"),
                                      QStringLiteral("TDAH"),
                                      QStringLiteral("troubles du comportement")};
    return troubles;
}

QString AjouteTroubles(const QString &memo, const QStringList &troubles)
{
    QString texte = memo;
    for (const QString &t : troubles) {
        // The search is case-sensitive. With the memo "dyslexie" and the choices "dyslexie" and
        // "HPI", the first is skipped and the result is "dyslexie", a line break, "HPI".
        if (texte.contains(t))
            continue;
        // No line break is put before the first entry of a blank memo.
        if (!texte.trimmed().isEmpty())
            texte += QStringLiteral("\r\n");
        texte += t;
    }
    return texte;
}

// Yes wins if both are set. The date given is dropped for the other two answers, so a date typed
// before the answer changed is not kept.
TReponseApprentissage ReponseApprentissage(bool oui, bool non, TDateTime date)
{
    if (oui)
        return {1, date};
    return {non ? 2 : 0, TDateTime()};
}

// These limits repeat those tested in ResultatTest; change both together.
QString PlageTest(TTestLecture test)
{
    switch (test) {
    case TTestLecture::Fluidite:
        return QStringLiteral("(0-40)");
    case TTestLecture::SensGlobal:
    case TTestLecture::Explicite:
    case TTestLecture::Implicite:
        return QStringLiteral("(0-4)");
    default:
        return QStringLiteral("(0-3)");
    }
}

// Turns a typed score into a verdict and its colour. Anything that is not a whole number from 0 to
// the maximum gives the invalid result, which carries the allowed range in grey as its text.
TResultatTest ResultatTest(TTestLecture test, const QString &valeur)
{
    bool ok = false;
    // An empty text or "2,5" does not convert and leaves ok false.
    const int v = valeur.trimmed().toInt(&ok);
    const TResultatTest invalide{false, PlageTest(test), QColor(128, 128, 128)};
    if (!ok || v < 0)
        return invalide;
    // The bands are tested upwards, so each limit belongs to the lower band: 14 is red, 15 to 21
    // orange, 22 to 30 light green, 31 to 40 green, and 41 is invalid.
    if (test == TTestLecture::Fluidite) {
        if (v <= 14)
            return {true, QStringLiteral("Accès limité à la compréhension"), kApprRouge};
        if (v <= 21)
            return {true, QStringLiteral("Accès faible à la compréhension"), QColor(255, 128, 0)};
        if (v <= 30)
            return {true, QStringLiteral("Accès corret à la compréhension"), QColor(0, 210, 105)};
        if (v <= 40)
            return {true, QStringLiteral("Accès facile à la compréhension"), kApprVert};
        return invalide;
    }
    // The other tests have two verdicts: max is the highest valid score and seuil the lowest one
    // that earns the favourable text.
    struct Verdicts
    {
        int max, seuil;
        const char *faible, *fort;
    };
    Verdicts d{};
    switch (test) {
    case TTestLecture::SensGlobal:
        d = {4, 3, "L'élève comprend difficilement le sens global",
             "L'élève comprend clairement le sens global"};
        break;
    case TTestLecture::Explicite:
        d = {4, 3, "L'élève n'est pas capable de dégager des informations explicites",
             "L'élève est capable de dégager des informations explicites"};
        break;
    case TTestLecture::Implicite:
        d = {4, 3, "L'élève n'est pas capable de dégager des informations implicites",
             "L'élève est capable de dégager des informations implicites"};
        break;
    case TTestLecture::QuestionFermee:
        d = {3, 2, "L'élève ne montre pas une préférence pour les questions fermées",
             "L'élève montre une préférence pour les questions fermées"};
        break;
    case TTestLecture::QuestionBreve:
        d = {3, 2, "L'élève ne montre pas une préférence pour les questions ouvertes à réponse brève",
             "L'élève montre une préférence pour les questions ouvertes à réponse brève"};
        break;
    // The long-answer questions come here, so a value added to the enum would silently get their
    // texts and limits.
    default:
        d = {3, 2, "L'élève ne montre pas une préférence pour les questions ouvertes à réponse développée",
             "L'élève montre une préférence pour les questions ouvertes à réponse développée"};
        break;
    }
    // The maximum is checked before the threshold, or a score too high would pass as favourable.
    // For SensGlobal, 2 is red, 3 and 4 are green and 5 is invalid.
    if (v > d.max)
        return invalide;
    if (v < d.seuil)
        return {true, QString::fromUtf8(d.faible), kApprRouge};
    return {true, QString::fromUtf8(d.fort), kApprVert};
}

// The order is the priority: an integrated pupil with special needs shows 8, not 2. Only flag 1
// counts as integrated, as 2 is the answer no.
int ImageEtatApprentissage(const TInfoApprentissage &info, bool dateLibre)
{
    if (info.FLG_INTEGRATION == 1)
        return 8;
    if (info.HasBesoinsSpecifiques())
        return 2;
    return dateLibre ? 5 : -1;
}

QString QuestionSuppressionPia(int kind)
{
    static const char *const noms[] = {"étoile des apprentissages", "Test auditif - visuel", "Plan d'action",
                                       "Evaluation des plans d'action"};
    // Guards the index into noms. An unknown kind gives an empty question.
    if (kind < 1 || kind > 4)
        return {};
    return QStringLiteral("Voulez-vous supprimer le document \"%1\" ?")
        .arg(QString::fromUtf8(noms[kind - 1]));
}
