/*
 * Keeps the register of outside jury members, the jury of each grid and the day that jury was
 * approved. A jury line stores only numbers in its row; on loading, TJurysClasse resolves them
 * into pointers to the register and to the teachers' list, both of which it borrows and which must
 * outlive it. The window's additions and removals check the write right, change the list and save
 * at once, and a refused save puts the list back. The approval date lives in its own table and is
 * read and written beside the list's own saving. The getters at the end build the lists through
 * the caches of the school and the grid.
 */
#include "internships/Class_Jurys.h"

#include "core/SaveTransaction.h"
#include "core/SqlValues.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"

#include <QSet>

#include <algorithm>

namespace {
QString JuryCol(const char *name)
{
    return QString::fromLatin1(name);
}

// The approval row's query: codes and year bound.
void PrepareApprobation(TQuery &q, const QString &sql, const TJurysClasse &jury)
{
    // The statement must name all of :sEtude, :sGrille and :iAnnee. Any further parameter, such as
    // :dtDate, is left to the caller, who also opens or executes the query.
    q.SQL().Add(sql);
    q.ParamByName(QStringLiteral("sEtude")).SetAsString(jury.CodeEtude);
    q.ParamByName(QStringLiteral("sGrille")).SetAsString(jury.CodeGrille);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(jury.AnneeScolaire);
}

// Shared by JURY_CLASSE and JURY_CLASSE_APROUVE, which carry the same three key columns. The
// leading space matters, since the text is appended straight after a table name.
const QString kWhereApprobation =
    QStringLiteral(" WHERE CODEETUDE = :sEtude AND CODEGRILLE = :sGrille AND ANNEESCOLAIRE = :iAnnee");
} // namespace

// --- outside members ---------------------------------------------------------------

TJurys::TJurys()
{
    Load();
}

void TJurys::SetSQL()
{
    // Nothing to bind, so the text need not be put into Query here, unlike in
    // TJurysClasse::SetSQL, where it must be there before ParamByName.
    SelectSQL = QStringLiteral("SELECT * FROM JURY ORDER BY JURY_ID");
    KeyField = QStringLiteral("JURY_ID");
    CounterName = QStringLiteral("JURY");
}

void TJurys::LoadItems()
{
    while (!Query->Eof()) {
        auto *j = new TJury;
        // The list takes the object before the reads, so a read that throws does not lose it.
        Items.append(j);
        j->Id = Query->FieldByName(KeyField).AsInteger();
        j->NOM = Query->FieldByName(JuryCol("NOM")).AsString();
        j->PRENOM = Query->FieldByName(JuryCol("PRENOM")).AsString();
        j->TITRE = Query->FieldByName(JuryCol("TITRE")).AsInteger();
        j->ADRESSE_RUE = Query->FieldByName(JuryCol("ADRESSE_RUE")).AsString();
        j->ADRESSE_CP = Query->FieldByName(JuryCol("ADRESSE_CP")).AsString();
        j->ADRESSE_LOCALITE = Query->FieldByName(JuryCol("ADRESSE_LOCALITE")).AsString();
        j->ADRESSE_PAYS = Query->FieldByName(JuryCol("ADRESSE_PAYS")).AsString();
        j->COMPETENCES = Query->FieldByName(JuryCol("COMPETENCES")).AsString();
        Query->Next();
    }
}

void TJurys::WriteItem(int index)
{
    // The caller must pass a position inside the list, as GetItem's null for any other is not
    // tested here.
    const TJury *j = GetItem(index);
    SetFieldText(Query->FieldByName(JuryCol("NOM")), j->NOM);
    SetFieldText(Query->FieldByName(JuryCol("PRENOM")), j->PRENOM);
    Query->FieldByName(JuryCol("TITRE")).SetAsInteger(j->TITRE);
    SetFieldText(Query->FieldByName(JuryCol("ADRESSE_RUE")), j->ADRESSE_RUE);
    SetFieldText(Query->FieldByName(JuryCol("ADRESSE_CP")), j->ADRESSE_CP);
    SetFieldText(Query->FieldByName(JuryCol("ADRESSE_LOCALITE")), j->ADRESSE_LOCALITE);
    SetFieldText(Query->FieldByName(JuryCol("ADRESSE_PAYS")), j->ADRESSE_PAYS);
    SetFieldText(Query->FieldByName(JuryCol("COMPETENCES")), j->COMPETENCES);
}

TJury *TJurys::GetItem(int index) const
{
    // A negative index, such as the -1 of a failed search, gives null as well.
    return index >= 0 && index < Count() ? static_cast<TJury *>(Items[index]) : nullptr;
}

TJury *TJurys::FindById(int id) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Id == id)
            return GetItem(i);
    return nullptr;
}

TJury *TJurys::Add(TJury *jury)
{
    return static_cast<TJury *>(TDistributor::Add(jury));
}

// --- one line of a grid's jury -------------------------------------------------------

void TJuryClasse::SetJury(TJury *jury)
{
    // Both pointers are set even when jury is null, so SetJury(nullptr) also removes a teacher and
    // leaves the line of kind kGenreJuryIndefini.
    m_jury = jury;
    m_professeur = nullptr;
}

void TJuryClasse::SetProfesseur(TProfesseur *professeur)
{
    m_professeur = professeur;
    m_jury = nullptr;
}

QString TJuryClasse::GetNom() const
{
    // The two setters keep at most one pointer set, so testing the teacher first hides no member.
    if (m_professeur)
        return m_professeur->NOM;
    return m_jury ? m_jury->NOM : QString();
}

QString TJuryClasse::GetPrenom() const
{
    if (m_professeur)
        return m_professeur->PRENOM;
    return m_jury ? m_jury->PRENOM : QString();
}

int TJuryClasse::GetGenre() const
{
    // Derived from the pointers at each call and not stored, so it cannot disagree with them. A
    // line whose number was not found on loading has neither pointer and gives kGenreJuryIndefini.
    if (m_professeur)
        return kGenreJuryProfesseur;
    return m_jury ? kGenreJuryExterieur : kGenreJuryIndefini;
}

// --- a grid's jury --------------------------------------------------------------------

TJurysClasse::TJurysClasse(const QString &codeEtude, TJurys *jurys, TProfesseurs *professeurs,
                           int anneeScolaire, const QString &codeGrille)
    : CodeEtude(codeEtude), Jurys(jurys), Professeurs(professeurs), AnneeScolaire(anneeScolaire),
      CodeGrille(codeGrille)
{
    // The registers and codes must be set before this: SetSQL binds the codes, and LoadItems looks
    // up each number in Jurys and Professeurs. The approval is read separately because it is one
    // value in another table.
    Load();
    LitApprobation();
}

void TJurysClasse::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM JURY_CLASSE") + kWhereApprobation +
                QStringLiteral(" ORDER BY JURYCLASSEID");
    KeyField = QStringLiteral("JURYCLASSEID");
    CounterName = QStringLiteral("JURYCLASSE");
    // The text goes in before the binding, as the parameters exist only once the statement is
    // known.
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("sEtude")).SetAsString(CodeEtude);
    Query->ParamByName(QStringLiteral("sGrille")).SetAsString(CodeGrille);
    Query->ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
}

void TJurysClasse::LoadItems()
{
    while (!Query->Eof()) {
        auto *l = new TJuryClasse;
        Items.append(l);
        l->Id = Query->FieldByName(KeyField).AsInteger();
        const int juryId = Query->FieldByName(JuryCol("JURY_ID")).AsInteger();
        const int professeurId = Query->FieldByName(JuryCol("PROFESSEUR_ID")).AsInteger();
        // A missing register or an unknown number leaves the line in the list without a member.
        // WriteItem then leaves both number columns alone, so saving such a line keeps its link.
        if (juryId > 0 && Jurys)
            if (TJury *j = Jurys->FindById(juryId))
                l->SetJury(j);
        // Comes second, so a row holding both numbers reads as a teacher: with JURY_ID 4 and
        // PROFESSEUR_ID 9 both found, SetProfesseur clears member 4. If teacher 9 is unknown,
        // member 4 stays.
        if (professeurId > 0 && Professeurs)
            if (TProfesseur *p = Professeurs->FindById(professeurId))
                l->SetProfesseur(p);
        l->QUALITE_JURY = Query->FieldByName(JuryCol("QUALITE_JURY")).AsString();
        l->COURS_PROFESSEUR = Query->FieldByName(JuryCol("COURS_PROFESSEUR")).AsString();
        l->SOUS_CLASSE = Query->FieldByName(JuryCol("SOUS_CLASSE")).AsString();
        Query->Next();
    }
}

void TJurysClasse::WriteItem(int index)
{
    const TJuryClasse *l = GetItem(index);
    // The key columns come from the list, not from the line, so a line is always written to the
    // jury it was added to.
    Query->FieldByName(JuryCol("CODEETUDE")).SetAsString(CodeEtude);
    Query->FieldByName(JuryCol("CODEGRILLE")).SetAsString(CodeGrille);
    Query->FieldByName(JuryCol("ANNEESCOLAIRE")).SetAsInteger(AnneeScolaire);
    SetFieldText(Query->FieldByName(JuryCol("QUALITE_JURY")), l->QUALITE_JURY);
    SetFieldText(Query->FieldByName(JuryCol("COURS_PROFESSEUR")), l->COURS_PROFESSEUR);
    // "" rather than NULL: the unique key holds the sub-class, and both
    // databases must compare "no sub-class" alike.
    Query->FieldByName(JuryCol("SOUS_CLASSE")).SetAsString(l->SOUS_CLASSE.trimmed());
    // The column of the other kind is emptied: a line turned from a member
    // into a teacher must not read back as both. A line naming neither (a
    // member no longer listed) keeps both columns as they are.
    if (l->Jury()) {
        Query->FieldByName(JuryCol("JURY_ID")).SetAsInteger(l->Jury()->Id);
        Query->FieldByName(JuryCol("PROFESSEUR_ID")).Clear();
    } else if (l->Professeur()) {
        Query->FieldByName(JuryCol("PROFESSEUR_ID")).SetAsInteger(l->Professeur()->Id);
        Query->FieldByName(JuryCol("JURY_ID")).Clear();
    }
}

TJuryClasse *TJurysClasse::GetItem(int index) const
{
    return index >= 0 && index < Count() ? static_cast<TJuryClasse *>(Items[index]) : nullptr;
}

TJuryClasse *TJurysClasse::Add(TJuryClasse *ligne)
{
    return static_cast<TJuryClasse *>(TDistributor::Add(ligne));
}

void TJurysClasse::Delete(TJuryClasse *ligne)
{
    // Worked out before the base call, which takes the line out of Items. An Id of -1 marks a line
    // without a row; the test on Items keeps a line foreign to this list from being freed.
    const bool jamaisEnregistre = ligne->Id == -1 && Items.contains(ligne);
    TDistributor::Delete(ligne);
    if (jamaisEnregistre)
        delete ligne;
}

bool TJurysClasse::IsProfesseurAffecte(const TProfesseur *professeur, const QString &sousClasse) const
{
    for (int i = 0; i < Count(); ++i) {
        const TJuryClasse *l = GetItem(i);
        // Compares pointers, so the teacher must come from the same list as the lines. The
        // sub-class must match exactly, which is why AjouteProfesseur passes it trimmed. A null
        // teacher gives false, since a line of this kind has one.
        if (l->GetGenre() == kGenreJuryProfesseur && l->Professeur() == professeur &&
            l->SOUS_CLASSE == sousClasse)
            return true;
    }
    return false;
}

bool TJurysClasse::IsJuryAffecte(const TJury *jury, const QString &sousClasse) const
{
    for (int i = 0; i < Count(); ++i) {
        const TJuryClasse *l = GetItem(i);
        // The kind is tested first, so a null member does not match a teacher's line, whose Jury()
        // is null too.
        if (l->GetGenre() == kGenreJuryExterieur && l->Jury() == jury && l->SOUS_CLASSE == sousClasse)
            return true;
    }
    return false;
}

TJuryClasse *TJurysClasse::AjouteProfesseur(TProfesseur *professeur, const QString &cours,
                                            const QString &sousClasse)
{
    // Tested before the right, so adding the same teacher twice gives null rather than a refusal.
    // With "A" on the jury, " A " counts as the same sub-class.
    if (!professeur || IsProfesseurAffecte(professeur, sousClasse.trimmed()))
        return nullptr;
    // Asked before the line is created, so a refusal leaves nothing to free.
    ExigeDroit(kDroitJurys);
    auto *l = new TJuryClasse;
    l->SetProfesseur(professeur);
    l->COURS_PROFESSEUR = cours;
    l->SOUS_CLASSE = sousClasse.trimmed();
    return EnregistreNouvelle(l);
}

TJuryClasse *TJurysClasse::AjouteJury(TJury *jury, const QString &sousClasse)
{
    if (!jury || IsJuryAffecte(jury, sousClasse.trimmed()))
        return nullptr;
    ExigeDroit(kDroitJurys);
    auto *l = new TJuryClasse;
    l->SetJury(jury);
    // A copy taken now: later changes to the member's COMPETENCES in the register do not reach
    // this line.
    l->QUALITE_JURY = jury->COMPETENCES;
    l->SOUS_CLASSE = sousClasse.trimmed();
    return EnregistreNouvelle(l);
}

TJuryClasse *TJurysClasse::EnregistreNouvelle(TJuryClasse *ligne)
{
    // The line must be in the list before Save can write it. Save covers the whole list, so other
    // pending changes go out with it.
    Add(ligne);
    try {
        Save();
    } catch (...) {
        // A refused line leaves the jury as it was read.
        Items.removeOne(ligne);
        // Freed only after it has left Items, so the list never holds a dead pointer.
        delete ligne;
        // Passed on so that the caller learns of the refusal; a null result is kept for a missing
        // or repeated member.
        throw;
    }
    return ligne;
}

void TJurysClasse::Enleve(TJuryClasse *ligne)
{
    // Remembered because the line must return to the same place if the save is refused. A line not
    // in the list, or null, is ignored.
    const qsizetype at = Items.indexOf(ligne);
    if (at < 0)
        return;
    ExigeDroit(kDroitJurys);
    Delete(ligne);
    // The line may already be freed at this point; looking for its address in Deleted does not
    // touch the object.
    if (!Deleted.contains(ligne))
        return; // never saved: freed by Delete
    try {
        Save();
    } catch (...) {
        // Refused: the line is kept where it was.
        if (Deleted.removeOne(ligne)) {
            // The row still stands in the database, so the line is neither deleted nor new. One
            // taken from position 2 goes back to position 2.
            ligne->State = osNoChange;
            Items.insert(at, ligne);
        }
        throw;
    }
}

QList<TJuryClasse *> TJurysClasse::GetLignes(const QString &sousClasse, int genre) const
{
    QList<TJuryClasse *> lignes;
    for (int i = 0; i < Count(); ++i) {
        TJuryClasse *l = GetItem(i);
        // With lines in "A", "B" and "", asking for "A" gives one line and asking for "" gives all
        // three, so the lines without a sub-class cannot be asked for alone.
        if ((sousClasse.isEmpty() || l->SOUS_CLASSE == sousClasse) && (genre < 0 || l->GetGenre() == genre))
            lignes.append(l);
    }
    return lignes;
}

bool TJurysClasse::HasPlusieursSousClasses() const
{
    QStringList sousClasses;
    GetSousClasses(sousClasses);
    // Lines in "A" and "" make two, hence true; an empty jury gives false.
    return sousClasses.size() > 1;
}

void TJurysClasse::GetSousClasses(QStringList &liste) const
{
    liste.clear();
    QSet<QString> vues;
    for (int i = 0; i < Count(); ++i)
        vues.insert(GetItem(i)->SOUS_CLASSE);
    liste = QStringList(vues.cbegin(), vues.cend());
    // The set removes duplicates but has no order of its own. QString's plain comparison is used,
    // so "" comes first and "B" comes before "a".
    std::sort(liste.begin(), liste.end());
}

void TJurysClasse::LitApprobation()
{
    WithDistributorErrors([this] {
        TQuery q(Query->Database());
        PrepareApprobation(
            q, QStringLiteral("SELECT DATE_APPROBATION FROM JURY_CLASSE_APROUVE") + kWhereApprobation, *this);
        q.Open();
        // No row gives an empty date, so the caller cannot tell a jury without a row from one
        // whose date was never set.
        m_dateApprobation = q.Eof() ? TDateTime() : q.Fields(0).AsDateTime();
    });
}

void TJurysClasse::SetDateApprobation(TDateTime date)
{
    ExigeDroit(kDroitJurys);
    WithDistributorErrors([&] {
        // Opened before the count, so that the choice between UPDATE and INSERT and the write
        // itself belong to one transaction.
        TSaveTransaction tx;
        TQuery existe(Query->Database());
        PrepareApprobation(
            existe, QStringLiteral("SELECT COUNT(*) FROM JURY_CLASSE_APROUVE") + kWhereApprobation, *this);
        existe.Open();
        TQuery ecrit(Query->Database());
        // Both statements use the same parameter names, so what follows binds the date and
        // executes without knowing which was chosen.
        if (existe.Fields(0).AsInteger() > 0)
            PrepareApprobation(ecrit,
                               QStringLiteral("UPDATE JURY_CLASSE_APROUVE SET DATE_APPROBATION = :dtDate") +
                                   kWhereApprobation,
                               *this);
        else
            PrepareApprobation(
                ecrit,
                QStringLiteral("INSERT INTO JURY_CLASSE_APROUVE (CODEETUDE, CODEGRILLE, ANNEESCOLAIRE, "
                               "DATE_APPROBATION) VALUES (:sEtude, :sGrille, :iAnnee, :dtDate)"),
                *this);
        // Bound after PrepareApprobation, which supplies the statement that holds :dtDate. A zero
        // date withdraws the approval but keeps the row, with NULL in it.
        if (date.IsZero())
            ecrit.ParamByName(QStringLiteral("dtDate")).Clear();
        else
            ecrit.ParamByName(QStringLiteral("dtDate")).SetAsDateTime(date);
        ecrit.ExecSQL();
        tx.Commit();
    });
    // Read back rather than assigned, so GetDateApprobation gives what the column really holds.
    LitApprobation();
}

// --- the year's and the grid's getters ----------------------------------------------

TJurys *TEcole::GetJurys()
{
    // The grids' juries keep pointers into this register, so it must not be released while one of
    // them is in use.
    return Cache(TCacheEcole::Jurys).GetOrCreate<TJurys>([] { return std::make_unique<TJurys>(); });
}

TJurysClasse *TGrille::GetJurysClasse()
{
    return Cache.Slot(TCacheGrille::JurysClasse).GetOrCreate<TJurysClasse>([this] {
        // Without a school the jury is built with null registers and year 0, so no line can be
        // given a name. With one, all the grids share the school's two lists, and pointers to
        // members can be compared between juries.
        return std::make_unique<TJurysClasse>(ClasseCode, Ecole ? Ecole->GetJurys() : nullptr,
                                              Ecole ? Ecole->GetProfesseurs() : nullptr,
                                              Ecole ? Ecole->AnneeScolaire : 0, GrilleCode);
    });
}
