/*
 * Loads, rates and saves the evaluation sheets of a pupil's visa for one school year. A fixed
 * table of criteria drives the reading and writing: its column stems, with a suffix, name the
 * pupil's, the employer's and the teachers' columns. TVisaEvaluationsEleve reads the sheets, then
 * hands out the teachers' rows among them with a second statement; a sheet's teacher list opens
 * its own query when it has changes to save. A sheet must be saved before its teachers' rows,
 * which carry its Id. The pupil keeps the sheets in a cache slot until RelitVisaEvaluations frees
 * it.
 */
#include "internships/VisaEvaluations.h"

#include "core/SqlValues.h"
#include "core/base/NumberRoutines.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QHash>

namespace {
// The visa shares the internships' slot group: ReleaseStagesEpreuves frees it too.
constexpr int kVisaSlot = 2;

// The stem "NORME_SECU" with "_ELEVE" gives NORME_SECU_ELEVE; without suffix it names a plain
// column.
QString VisaCol(const char *stem, const char *suffixe = "")
{
    return QString::fromLatin1(stem) + QString::fromLatin1(suffixe);
}

// A null or a value outside 0 to 5 reads as 0, no rating, so the codes loaded here are valid
// positions in EchelleVisa.
int VisaCodeLu(TField &field)
{
    const int code = field.IsNull() ? 0 : field.AsInteger();
    return code >= 0 && code <= 5 ? code : 0;
}

// The same limits on the way out: the -1 that CodeVisa gives for an unknown letter is stored as 0.
int VisaCodeEcrit(int code)
{
    return code >= 0 && code <= 5 ? code : 0;
}
} // namespace

const std::array<TCritereVisa, kNbCriteresVisa> &CriteresVisa()
{
    // The numbers must run from 1 without gaps, since the sheets keep the code of criterion n at
    // index n - 1. The second value is the stem of the database columns, the last one the family.
    // The table is built at the first call and shared afterwards.
    static const std::array<TCritereVisa, kNbCriteresVisa> criteres{{
        {1, "ASSUIDITE", QStringLiteral("Assuidité"), QStringLiteral("Assuidité"), 0},
        {2, "DISPONIBILITE", QStringLiteral("Disponibilité"), QStringLiteral("Disponibilité"), 0},
        {3, "NORME_SECU", QStringLiteral("Respect des normes de sécurité"), QStringLiteral("Norm. Sécu."), 0},
        {4, "RESPECT_ENVI_TRAVAIL", QStringLiteral("Respect de l'environnement de travail"),
         QStringLiteral("Resp. Env."), 0},
        {5, "RESPON_FIABILITE", QStringLiteral("Sens des responsabilités-fiabilité"),
         QStringLiteral("Sens resp."), 0},
        {6, "RELATION_AUTRUI", QStringLiteral("Relation avec autrui"), QStringLiteral("Rel. Autrui"), 1},
        {7, "PRESENTATION", QStringLiteral("Présentation"), QStringLiteral("Présentation"), 1},
        {8, "GESTION_EMOTION", QStringLiteral("Gestion des émotions"), QStringLiteral("Gest. émotion"), 1},
        {9, "SAVOIR_VIVRE", QStringLiteral("Savoir-vivre"), QStringLiteral("Savoir-vivre"), 1},
        {10, "COMMUNICATION", QStringLiteral("Communication"), QStringLiteral("Communication"), 2},
        {11, "AUTONOMIE", QStringLiteral("Autonomie"), QStringLiteral("Autonomie"), 2},
        {12, "INITIATIVE", QStringLiteral("Initiative"), QStringLiteral("Initiative"), 2},
        {13, "ADAPTABILITE", QStringLiteral("Adaptabilité"), QStringLiteral("Adaptabilité"), 2},
    }};
    return criteres;
}

QString LibelleFamilleVisa(int famille)
{
    switch (famille) {
    case 0:
        return QStringLiteral("ETHIQUE");
    case 1:
        return QStringLiteral("SOCIABILITE");
    case 2:
        return QStringLiteral("RESSOURCES PERSONNELLES");
    default:
        return {};
    }
}

QList<int> CriteresFamilleVisa(int famille)
{
    // In table order: family 1 gives 6, 7, 8, 9.
    QList<int> numeros;
    for (const TCritereVisa &c : CriteresVisa())
        if (c.Famille == famille)
            numeros << c.Numero;
    return numeros;
}

const QStringList &EchelleVisa()
{
    // The position is the code stored in the database, 0 being no rating and 4 being "B". Changing
    // the order would change the meaning of the ratings already saved.
    static const QStringList echelle{QString(),           QStringLiteral("I"), QStringLiteral("F"),
                                     QStringLiteral("S"), QStringLiteral("B"), QStringLiteral("E")};
    return echelle;
}

QString LettreVisa(int code)
{
    // Code 0 and codes beyond the scale both give an empty text.
    return code > 0 && code < EchelleVisa().size() ? EchelleVisa().at(code) : QString();
}

int CodeVisa(const QString &lettre)
{
    // Case and surrounding blanks do not count: " b " gives 4 and a blank text gives 0. A letter
    // outside the scale gives -1, which the caller must expect.
    const QString t = lettre.trimmed().toUpper();
    return static_cast<int>(EchelleVisa().indexOf(t));
}

// Unrated codes are left out of the divisor too: 4, 0 and 3 give 7 over 2, that is 3.5 before
// rounding, not 7 over 3.
int MoyenneVisa(const QList<int> &codes)
{
    int somme = 0;
    int notes = 0;
    for (int code : codes)
        if (code != 0) {
            somme += code;
            ++notes;
        }
    if (somme == 0 || notes == 0)
        return 0;
    // The cast comes before the division, otherwise 7 / 2 would lose its half and nothing would be
    // left to round.
    return static_cast<int>(RoundHalfUp(static_cast<double>(somme) / notes));
}

// --- teachers' rows --------------------------------------------------------------

TVisaEvaluationsProf::TVisaEvaluationsProf(TVisaEvaluationEleve *fiche) : Fiche(fiche) {}

void TVisaEvaluationsProf::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM VISA_EVALUATION_PROF WHERE VISA_EVALUATION_ELEVE_ID = :iFiche "
                               "ORDER BY VISA_EVALUATION_PROF_ID");
    KeyField = QStringLiteral("VISA_EVALUATION_PROF_ID");
    CounterName = QStringLiteral("VISA_EVALUATION_PROF");
    Query->SQL().SetText(SelectSQL);
    // Binds the sheet's Id as it is now, so this must run after the sheet has received its number.
    Query->ParamByName(QStringLiteral("iFiche")).SetAsInteger(Fiche->Id);
}

namespace {
// One teacher row of the query's current record.
TVisaEvaluationProf *VisaLigneProf(TQuery &q)
{
    // Shared by LoadItems and by the bulk read of the sheets, so that both fill a row alike. The
    // caller takes over the new object and puts it in its Items.
    auto *p = new TVisaEvaluationProf;
    p->Id = q.FieldByName(QStringLiteral("VISA_EVALUATION_PROF_ID")).AsInteger();
    p->PROF_ID = q.FieldByName(QStringLiteral("PROF_ID")).AsInteger();
    p->NUMERO_EVALUTION = q.FieldByName(QStringLiteral("NUMERO_EVALUTION")).AsInteger();
    for (const TCritereVisa &c : CriteresVisa())
        p->SetCode(c.Numero, VisaCodeLu(q.FieldByName(VisaCol(c.Colonne, "_PROF"))));
    return p;
}
} // namespace

void TVisaEvaluationsProf::LoadItems()
{
    while (!Query->Eof()) {
        Items.append(VisaLigneProf(*Query));
        Query->Next();
    }
}

void TVisaEvaluationsProf::WriteItem(int index)
{
    // The row refers to its sheet by number; an unsaved sheet has none to give.
    if (Fiche->Id <= 0)
        throw EDistributor(QStringLiteral("La fiche du visa doit être enregistrée avant les évaluations des "
                                          "professeurs."));
    const TVisaEvaluationProf *p = GetItem(index);
    Query->FieldByName(QStringLiteral("VISA_EVALUATION_ELEVE_ID")).SetAsInteger(Fiche->Id);
    Query->FieldByName(QStringLiteral("NUMERO_EVALUTION")).SetAsInteger(p->NUMERO_EVALUTION);
    Query->FieldByName(QStringLiteral("PROF_ID")).SetAsInteger(p->PROF_ID);
    for (const TCritereVisa &c : CriteresVisa())
        Query->FieldByName(VisaCol(c.Colonne, "_PROF")).SetAsInteger(VisaCodeEcrit(p->Code(c.Numero)));
}

bool TVisaEvaluationsProf::Save()
{
    // The rows came with the sheets' read: the query opens only to write.
    if (!Query->Active() || SelectSQL.isEmpty()) {
        // Nothing changed and no query open: success without touching the database.
        if (!IsModified())
            return true;
        // Tested before the query opens, because SetSQL binds the Id that is still missing here.
        if (Fiche->Id <= 0)
            throw EDistributor(
                QStringLiteral("La fiche du visa doit être enregistrée avant les évaluations des "
                               "professeurs."));
        WithDistributorErrors([this] {
            Query->Close();
            SetSQL();
            OpenQuery();
        });
    }
    return TDistributor::Save();
}

// Names a teacher in the write right when the pending changes concern that teacher's rows alone.
// Changes to the rows of 12 give teacher 12; changes to those of 12 and 15 leave the teacher
// unset. Untouched rows of colleagues do not count.
std::optional<TDroitEcriture> TVisaEvaluationsProf::DroitEcriture() const
{
    TDroitEcriture droit{.Module = ModuleDroit::Stage};
    int prof = 0;
    bool seul = true;
    auto voit = [&](const TBaseObject *item) {
        const int id = static_cast<const TVisaEvaluationProf *>(item)->PROF_ID;
        if (prof == 0)
            prof = id;
        else if (prof != id)
            seul = false;
    };
    for (const TBaseObject *item : Items)
        if (item->State == osNew || item->State == osModified)
            voit(item);
    // Removing a colleague's row is a write as well, so deleted rows are weighed like the changed
    // ones.
    for (const TBaseObject *item : Deleted)
        voit(item);
    if (seul && prof > 0)
        droit.Professeur = prof;
    return droit;
}

// The first row matching both the evaluation number and the teacher, or null; the row stays the
// list's.
TVisaEvaluationProf *TVisaEvaluationsProf::FindByNumeroProf(int numero, int profId) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->NUMERO_EVALUTION == numero && GetItem(i)->PROF_ID == profId)
            return GetItem(i);
    return nullptr;
}

// --- sheets ----------------------------------------------------------------------

TVisaEvaluationEleve::TVisaEvaluationEleve() : m_profs(std::make_unique<TVisaEvaluationsProf>(this)) {}

TVisaEvaluationEleve::~TVisaEvaluationEleve() = default;

// Averages the teachers who rated this criterion; the result is 0 when none did or when the number
// is outside the table.
int TVisaEvaluationEleve::GetMoyenneProfs(int critere) const
{
    if (!m_profs || critere < 1 || critere > kNbCriteresVisa)
        return 0;
    QList<int> codes;
    for (int i = 0; i < m_profs->Count(); ++i)
        codes << m_profs->GetItem(i)->Code(critere);
    return MoyenneVisa(codes);
}

TVisaEvaluationsEleve::TVisaEvaluationsEleve(int eleveId, int anneeScolaire)
    : EleveId(eleveId), AnneeScolaire(anneeScolaire)
{
    // Creating the list reads the database at once, so the pupil and the year must already be set:
    // SetSQL binds both.
    Load();
}

void TVisaEvaluationsEleve::SetSQL()
{
    // No order is requested, so a sheet is to be found by its number with FindByNumero, not by its
    // position.
    SelectSQL = QStringLiteral(
        "SELECT * FROM VISA_EVALUATION_ELEVE WHERE ELEVE_ID = :iEleve AND ANNEE_SCOLAIRE = :iAnnee");
    KeyField = QStringLiteral("VISA_EVALUATION_ELEVE_ID");
    CounterName = QStringLiteral("VISA_EVALUATION_ELEVE");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iEleve")).SetAsInteger(EleveId);
    Query->ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
}

void TVisaEvaluationsEleve::LoadItems()
{
    // Finds a sheet by its Id when the teachers' rows are handed out below.
    QHash<int, TVisaEvaluationEleve *> parId;
    while (!Query->Eof()) {
        auto *f = new TVisaEvaluationEleve;
        Items.append(f);
        f->Id = Query->FieldByName(KeyField).AsInteger();
        f->NUMERO_EVALUTION = Query->FieldByName(VisaCol("NUMERO_EVALUTION")).AsInteger();
        TField &date = Query->FieldByName(VisaCol("DATE_EVALUTATION"));
        // A null date becomes an empty one, and WriteItem turns it back into null.
        f->DATE_EVALUTATION = date.IsNull() ? TDateTime() : date.AsDateTime();
        f->STAGE_ID = Query->FieldByName(VisaCol("STAGE_ID")).AsInteger();
        f->STAGE_5E_ID = Query->FieldByName(VisaCol("STAGE_5E_ID")).AsInteger();
        f->COMMENTAIRE = Query->FieldByName(VisaCol("COMMENTAIRE")).AsString();
        for (const TCritereVisa &c : CriteresVisa()) {
            f->CodesEleve.at(c.Numero - 1) = VisaCodeLu(Query->FieldByName(VisaCol(c.Colonne, "_ELEVE")));
            f->CodesEmployeur.at(c.Numero - 1) =
                VisaCodeLu(Query->FieldByName(VisaCol(c.Colonne, "_EMPLOYEUR")));
        }
        parId.insert(f->Id, f);
        Query->Next();
    }
    if (parId.isEmpty())
        return;
    // Every teacher row of the pupil's sheets in one statement.
    TQuery q(Query->Database());
    // A result for reading only is enough here: changes to these rows go through the query of each
    // sheet's own list.
    q.SetRequestLive(false);
    q.SQL().Add(
        QStringLiteral("SELECT * FROM VISA_EVALUATION_PROF WHERE VISA_EVALUATION_ELEVE_ID IN (SELECT "
                       "VISA_EVALUATION_ELEVE_ID "
                       "FROM VISA_EVALUATION_ELEVE WHERE ELEVE_ID = :iEleve AND ANNEE_SCOLAIRE = :iAnnee) "
                       "ORDER BY VISA_EVALUATION_PROF_ID"));
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(EleveId);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
    q.Open();
    while (!q.Eof()) {
        // Gives null for a row whose sheet was not loaded; such a row is skipped.
        TVisaEvaluationEleve *f =
            parId.value(q.FieldByName(QStringLiteral("VISA_EVALUATION_ELEVE_ID")).AsInteger());
        // The row goes straight into the list while that list's query stays closed, which is the
        // case its Save provides for.
        if (f)
            f->m_profs->Items.append(VisaLigneProf(q));
        q.Next();
    }
}

void TVisaEvaluationsEleve::WriteItem(int index)
{
    const TVisaEvaluationEleve *f = GetItem(index);
    // The pupil and the year come from the list, not from the sheet, so a sheet is saved under the
    // pair it was loaded with.
    Query->FieldByName(VisaCol("ELEVE_ID")).SetAsInteger(EleveId);
    Query->FieldByName(VisaCol("ANNEE_SCOLAIRE")).SetAsInteger(AnneeScolaire);
    Query->FieldByName(VisaCol("NUMERO_EVALUTION")).SetAsInteger(f->NUMERO_EVALUTION);
    TField &date = Query->FieldByName(VisaCol("DATE_EVALUTATION"));
    if (f->DATE_EVALUTATION.Value() > 0)
        date.SetAsDateTime(f->DATE_EVALUTATION);
    else
        date.Clear();
    Query->FieldByName(VisaCol("STAGE_ID")).SetAsInteger(f->STAGE_ID);
    Query->FieldByName(VisaCol("STAGE_5E_ID")).SetAsInteger(f->STAGE_5E_ID);
    // Cut to 255 characters: the end of a longer comment is not saved.
    SetFieldText(Query->FieldByName(VisaCol("COMMENTAIRE")), f->COMMENTAIRE.left(255));
    for (const TCritereVisa &c : CriteresVisa()) {
        Query->FieldByName(VisaCol(c.Colonne, "_ELEVE")).SetAsInteger(VisaCodeEcrit(f->CodeEleve(c.Numero)));
        Query->FieldByName(VisaCol(c.Colonne, "_EMPLOYEUR"))
            .SetAsInteger(VisaCodeEcrit(f->CodeEmployeur(c.Numero)));
    }
}

std::optional<TDroitEcriture> TVisaEvaluationsEleve::DroitEcriture() const
{
    // The teacher is 0 except while FicheOuCree saves the sheet it has just made.
    return TDroitEcriture{.Module = ModuleDroit::Stage, .Professeur = m_professeurCreation};
}

TVisaEvaluationEleve *TVisaEvaluationsEleve::FindByNumero(int numero) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->NUMERO_EVALUTION == numero)
            return GetItem(i);
    return nullptr;
}

TVisaEvaluationEleve *TVisaEvaluationsEleve::FicheOuCree(int numero, TDateTime date, int profId)
{
    // An existing sheet is returned as it stands: the date and the teacher passed in are then
    // ignored.
    if (TVisaEvaluationEleve *f = FindByNumero(numero))
        return f;
    // Only an empty sheet of his own making passes under a teacher's session.
    const int createur = IsModified() ? 0 : profId;
    auto *f = new TVisaEvaluationEleve;
    f->NUMERO_EVALUTION = numero;
    f->DATE_EVALUTATION = date;
    Add(f);
    // Set just before Save, because DroitEcriture reads it to describe the write.
    m_professeurCreation = createur;
    try {
        Save();
    } catch (...) {
        // Reset on failure too, or a later save of other changes would still pass as this
        // teacher's.
        m_professeurCreation = 0;
        // Still new means not stored: the sheet is taken out and freed, which leaves the list as
        // it was and lets a new attempt start afresh. The exception goes on to the caller.
        if (f->State == osNew) {
            Items.removeOne(f);
            delete f;
        }
        throw;
    }
    m_professeurCreation = 0;
    return f;
}

// --- the pupil's sheets --------------------------------------------------------

TVisaEvaluationsEleve *TEleve::GetVisaEvaluations()
{
    // The first call loads the sheets and later ones return the same list until the slot is freed.
    // The year is that of the attached school, else the pupil's own.
    return Cache.Slot(TCacheEleve::EvaluationsStages, kVisaSlot).GetOrCreate<TVisaEvaluationsEleve>([this] {
        return std::make_unique<TVisaEvaluationsEleve>(ELEVE_ID,
                                                       Ecole ? Ecole->AnneeScolaire : AnneeScolaire);
    });
}

void RelitVisaEvaluations(TEleve &eleve)
{
    // Frees the list without reading it again; the next GetVisaEvaluations does that. Pointers to
    // the list or its sheets obtained earlier must no longer be used, and unsaved changes are
    // lost.
    eleve.Cache.Slot(TCacheEleve::EvaluationsStages, kVisaSlot).Release();
}
