/*
 * Builds the lists of pupils, classes, groups and internships that windows show for the loaded
 * school year. Queries supply identifiers, and GetEleveById turns them into the year's own
 * objects, dropping pupils the year does not hold; other lists are read from memory alone. The
 * pointers handed out therefore belong to the year and must not outlive it. Orders that depend on
 * names are made in memory after the query, whose own order settles ties. Some methods empty the
 * list they are given and others add to it, so check which before reusing a list.
 */
#include "model/school/QUIOCLASSE.h"

#include "core/base/DateRoutines.h"
#include "core/base/NumberRoutines.h"
#include "model/school/Class_GroupeClasse.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/SchoolCollation.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"

#include <algorithm>

// Pupil lists that windows ask the year for. Statements only name pupils;
// the listed objects are always the year's own, found by identifier.

namespace {

// Latin-1 turns one byte into one character, so the SQL passed here should stay plain ASCII: an
// accent in a UTF-8 source would come out as two characters.
QString TexteListes(const char *sql)
{
    return QString::fromLatin1(sql);
}

// A date as the lists write it: "dd/mm/yyyy", empty for none.
QString DateListe(const TField &field)
{
    return field.IsNull() ? QString() : FormatDateShort(field.AsDateTime());
}

// NULL gives an empty text and not "0", so a reader of the line can tell a missing identifier from
// a real number.
QString EntierListe(const TField &field)
{
    return field.IsNull() ? QString() : QString::number(field.AsLargeInt());
}

// "ELEVE_ID,EMPLOYEUR_ID,DATE_DEBUT,DATE_FIN" of the row, from its first four columns.
QString LigneStage(TQuery &q)
{
    // Relies on the column order of the calling query. A row may give
    // "12,7,01/02/2024,15/02/2024"; without employer and end date it gives "12,,01/02/2024,", so
    // the commas keep their places.
    return EntierListe(q.Fields(0)) + QLatin1Char(',') + EntierListe(q.Fields(1)) + QLatin1Char(',') +
           DateListe(q.Fields(2)) + QLatin1Char(',') + DateListe(q.Fields(3));
}

// Appends, in row order, the pupils of the first column that the year holds
// (present ones only when asked).
void AjouteElevesDesLignes(const TEcole &ecole, TQuery &q, QList<TEleve *> &liste, bool presentsSeulement)
{
    // Opens the query itself, so callers bind their parameters first and leave it closed. The list
    // is neither emptied nor searched for duplicates: a query that can name a pupil twice needs
    // its own DISTINCT.
    for (q.Open(); !q.Eof(); q.Next()) {
        TEleve *e = ecole.GetEleveById(q.Fields(0).AsInteger());
        if (e && !(presentsSeulement && e->FlgSortie))
            liste.append(e);
    }
}

// Last then first name, as a French workstation compares them.
template <class Row> int CompareNoms(const Row &a, const Row &b)
{
    // The first name counts only when the last names compare equal, and case is ignored: "Dupont"
    // and "DUPONT" are equal here and their first names decide. A result of 0 leaves the order to
    // the stable sort of the caller.
    if (const int c = CompareTextLocale(a.nom, b.nom, Qt::CaseInsensitive))
        return c;
    return CompareTextLocale(a.prenom, b.prenom, Qt::CaseInsensitive);
}

} // namespace

// ---------------------------------------------------------------- class order

void TEcole::GetElevesClasseSousClasse(const QString &classeCode, const QString &sousClasse,
                                       QList<TEleve *> &liste) const
{
    // Lists the pupils by enrolment date, then by name. The query does not test DATE_SORTIE, so
    // study rows already closed are read too.
    liste.clear();
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(TexteListes("select ETUDES.ELEVE_ID, INSCRIPTION_DATE, NOM, PRENOM"));
    q.SQL().Add(TexteListes("from ETUDES, ELEVES"));
    q.SQL().Add(TexteListes("where CLASSE_CODE = :sCodeClasse"));
    // The year's classes without sub-class hold rows whose sub-class is NULL.
    q.SQL().Add(TexteListes("and COALESCE(SOUS_CLASSE, '') = :sSousClasse"));
    q.SQL().Add(TexteListes("and ANNEE_SCOLAIRE = :iAnneeScolaire"));
    q.SQL().Add(TexteListes("and ETUDES.ELEVE_ID = ELEVES.ELEVE_ID"));
    // This order remains visible in the result: the stable sort below keeps it between rows with
    // the same date and names.
    q.SQL().Add(TexteListes("order by ETUDES.ETUDE_ID"));
    q.ParamByName(QStringLiteral("sCodeClasse")).SetAsString(classeCode);
    // An absent sub-class has to be bound as an empty text to equal what COALESCE gives above; a
    // comparison with NULL would match no row.
    q.ParamByName(QStringLiteral("sSousClasse"))
        .SetAsString(sousClasse.isNull() ? QStringLiteral("") : sousClasse);
    q.ParamByName(QStringLiteral("iAnneeScolaire")).SetAsInteger(AnneeScolaire);

    struct Row
    {
        TEleve *eleve;
        TDateTime inscription; // 0 when none: such rows come first
        QString nom, prenom;
    };
    std::vector<Row> rows;
    for (q.Open(); !q.Eof(); q.Next())
        if (TEleve *e = GetEleveById(q.Fields(0).AsInteger()))
            rows.push_back({e, q.Fields(1).IsNull() ? TDateTime() : q.Fields(1).AsDateTime(),
                            q.Fields(2).AsString(), q.Fields(3).AsString()});
    // A row without a date has the value 0 and so precedes the dated ones: none, 01/09, 15/01 come
    // out in that order.
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        if (a.inscription != b.inscription)
            return a.inscription < b.inscription;
        return CompareNoms(a, b) < 0;
    });
    for (const Row &r : rows)
        liste.append(r.eleve);
}

// ---------------------------------------------------------------- learning support

namespace {

// Finds the present pupils of the year whose learning-support record meets the condition, a piece
// of SQL that must begin with "and" because it extends the WHERE clause. DISTINCT is needed since
// a pupil may have several study rows in the year. The result is never a null pointer, so an empty
// list also counts as loaded for the two callers that keep it.
std::unique_ptr<QList<TEleve *>> ElevesApprentissage(const TEcole &ecole, const QString &condition)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(TexteListes("select distinct ETUDES.ELEVE_ID from INFO_APPRENTISSAGE, ETUDES"));
    q.SQL().Add(TexteListes("where ETUDES.ANNEE_SCOLAIRE = :iAnneeScolaire"));
    q.SQL().Add(TexteListes("and INFO_APPRENTISSAGE.ELEVE_ID = ETUDES.ELEVE_ID"));
    q.SQL().Add(condition);
    q.SQL().Add(TexteListes("order by ETUDES.ELEVE_ID"));
    q.ParamByName(QStringLiteral("iAnneeScolaire")).SetAsInteger(ecole.AnneeScolaire);
    auto liste = std::make_unique<QList<TEleve *>>();
    AjouteElevesDesLignes(ecole, q, *liste, true);
    return liste;
}

} // namespace

// The first call runs the query and keeps the list; later calls only search it. A change in the
// table is therefore not seen until ElevesBesoinsSpecifiques is reset. The search compares
// pointers, so the pupil must be the year's own object. A null pupil gives false, though it still
// loads the list.
bool TEcole::HasBesoinsSpecifiques(const TEleve *eleve)
{
    if (!ElevesBesoinsSpecifiques)
        ElevesBesoinsSpecifiques = ElevesApprentissage(*this, TexteListes("and (BESOINS_SPECIFIQUES is not null "
                                                                    "or AMENAGEMENT_MATERIEL is not null "
                                                                    "or AMENAGEMENT_ORGANISAT is not null "
                                                                    "or AMENAGEMENT_PEDA is not null)"));
    return eleve && ElevesBesoinsSpecifiques->contains(eleve);
}

// Works like HasBesoinsSpecifiques but with a list of its own, so resetting one of them does not
// refresh the other.
bool TEcole::HasIntegration(const TEleve *eleve)
{
    if (!ElevesIntegration)
        ElevesIntegration = ElevesApprentissage(*this, TexteListes("and FLG_INTEGRATION = 1"));
    return eleve && ElevesIntegration->contains(eleve);
}

// Lists the present pupils whose learning-support record changed since the given moment and
// returns their number. Records without a modification date are included, as nothing shows that
// they are unchanged.
int TEcole::GetElevesApprentissageModifies(QList<TEleve *> &liste, TDateTime depuis) const
{
    liste.clear();
    TQueryInternal q;
    q.SetRequestLive(false);
    // A pupil who changed class has two study rows: listed once all the same.
    q.SQL().Add(TexteListes("select distinct ETUDES.ELEVE_ID from INFO_APPRENTISSAGE, ETUDES"));
    q.SQL().Add(TexteListes("where ETUDES.ANNEE_SCOLAIRE = :iAnneeScolaire"));
    q.SQL().Add(TexteListes("and INFO_APPRENTISSAGE.ELEVE_ID = ETUDES.ELEVE_ID"));
    q.SQL().Add(TexteListes("and ((INFO_APPRENTISSAGE.DATE_MODIF > :dtDateModif) or "
                      "(INFO_APPRENTISSAGE.DATE_MODIF is null))"));
    q.SQL().Add(TexteListes("order by ETUDES.ELEVE_ID"));
    q.ParamByName(QStringLiteral("iAnneeScolaire")).SetAsInteger(AnneeScolaire);
    // TDateTime counts in days and a day has 86400 seconds, so the limit moves back ten seconds:
    // from 08:00:00 it becomes 07:59:50. A record stamped slightly before the given moment is
    // still found, at the price of listing some pupils twice over successive calls.
    q.ParamByName(QStringLiteral("dtDateModif")).SetAsDateTime(depuis - 10.0 / 86400.0);
    AjouteElevesDesLignes(*this, q, liste, true);
    return static_cast<int>(liste.size());
}

// ---------------------------------------------------------------- internships

int TEcole::GetListeStagesDepuis(QStringList &liste, TDateTime depuis) const
{
    // Covers internships of all school years and of pupils the year does not hold, since the lines
    // are text and no pupil object is looked up.
    liste.clear();
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(TexteListes("select ELEVE_ID, EMPLOYEUR_ID, DATE_DEBUT, DATE_FIN"));
    q.SQL().Add(TexteListes("from STAGE where DATE_FIN >= :dtFin"));
    q.SQL().Add(TexteListes("order by STAGE_ID"));
    // Cutting the time keeps internships that end on the day itself: for 10/03 at 14:30 the limit
    // is 10/03 at 00:00. A row whose end date is NULL fails the comparison and is left out.
    q.ParamByName(QStringLiteral("dtFin")).SetAsDateTime(DateOnly(depuis));
    for (q.Open(); !q.Eof(); q.Next())
        liste.append(LigneStage(q));
    return static_cast<int>(liste.size());
}

// Lists the internships of the loaded year by pupil name. The lines have a fifth value, the
// STAGE_ID, which those of GetListeStagesDepuis lack. The join drops an internship whose pupil has
// no row in ELEVES.
int TEcole::GetListeStages(QStringList &liste) const
{
    liste.clear();
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(TexteListes("select STAGE.ELEVE_ID, EMPLOYEUR_ID, DATE_DEBUT, DATE_FIN, STAGE_ID, NOM, PRENOM"));
    q.SQL().Add(TexteListes("from STAGE, ELEVES where STAGE.ANNEE_SCOLAIRE = :iAnneeScolaire"));
    q.SQL().Add(TexteListes("and ELEVES.ELEVE_ID = STAGE.ELEVE_ID"));
    q.SQL().Add(TexteListes("order by STAGE_ID"));
    q.ParamByName(QStringLiteral("iAnneeScolaire")).SetAsInteger(AnneeScolaire);
    struct Row
    {
        QString ligne, nom, prenom;
    };
    std::vector<Row> rows;
    // The positions follow the SELECT: 0 to 3 for LigneStage, 4 for STAGE_ID, 5 and 6 for the
    // names used only in sorting. A line may read "12,7,01/02/2024,15/02/2024,88". Changing the
    // columns means changing these numbers.
    for (q.Open(); !q.Eof(); q.Next())
        rows.push_back({LigneStage(q) + QLatin1Char(',') + EntierListe(q.Fields(4)), q.Fields(5).AsString(),
                        q.Fields(6).AsString()});
    // Internships of pupils with the same names keep their STAGE_ID order from the query.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row &a, const Row &b) { return CompareNoms(a, b) < 0; });
    for (const Row &r : rows)
        liste.append(r.ligne);
    return static_cast<int>(liste.size());
}

// ---------------------------------------------------------------- teacher groups

namespace {

// Finds, in the pupil's own grid, the class subject that a group is attached to. Gives null when
// the pupil has no grid, the grid has no subjects or no subject is asked for.
TMatiereClasse *MatiereClasseDuGroupe(TEleve &eleve, const TMatiere *matiere, const TMatiere *parent)
{
    TGrille *grille = eleve.GetGrille();
    const TMatieresClasse *matieres = grille ? grille->GetMatieresClasse() : nullptr;
    if (!matieres || !matiere)
        return nullptr;
    // A language under a parent is found by the parent's sub-type and the link code, not by the
    // subject itself. Without a parent that search has no sub-type to go by, so a language is then
    // looked up like any other subject.
    if (matiere->TYPE_MATIERE == kMatiereLangue && parent)
        return matieres->FindSousMatiereParLien(kMatiereLangue, parent->TYPE_SOUSMATIERE, matiere->CODE_LIEN);
    return matieres->FindByMatiere(matiere);
}

// A pupil without a class gives an empty site, which GroupeEleve passes on as it is.
QString SiteDe(const TEleve &eleve)
{
    return eleve.Classe ? eleve.Classe->CodeImplantation : QString();
}

// Goes from pupil to class subject to group. Null means that the pupil does not have the subject
// or is in no group for it, and callers skip him in both cases. The lookup uses class code and
// site together. GetGroupeClasses must return an object here, as its result is used at once.
const TGroupeClasse *GroupeEleve(TEcole &ecole, TEleve &eleve, const TMatiere *matiere,
                                 const TMatiere *parent)
{
    const TMatiereClasse *mc = MatiereClasseDuGroupe(eleve, matiere, parent);
    return mc ? ecole.GetGroupeClasses(eleve.CLASSE_CODE, SiteDe(eleve))->FindByEleveMatiere(&eleve, mc)
              : nullptr;
}

} // namespace

// Adds the names of the groups that pupils of one class code attend for a subject. The list is not
// emptied, so successive calls build one list without repeats. Case is ignored in that test: after
// "Math A", a group "MATH A" is not added and the first spelling stays.
void TEcole::GetGroupesEleves(const QList<TEleve *> &eleves, const TMatiere *matiere,
                              const TMatiere *matiereParent, const QString &classeCode, QStringList &liste)
{
    for (TEleve *e : eleves) {
        if (e->CLASSE_CODE != classeCode)
            continue;
        const TGroupeClasse *groupe = GroupeEleve(*this, *e, matiere, matiereParent);
        if (groupe && !liste.contains(groupe->NomGroupe, Qt::CaseInsensitive))
            liste.append(groupe->NomGroupe);
    }
}

// Adds the pupils who belong to the named group for the subject, in the order of eleves. The group
// name must match exactly, case included. The list is not emptied first.
void TEcole::GetElevesDuGroupe(const QList<TEleve *> &eleves, const TMatiere *matiere,
                               const TMatiere *matiereParent, const QString &codeGroupes,
                               const QString &nomGroupe, QList<TEleve *> &liste)
{
    for (TEleve *e : eleves) {
        // A pupil's class groups are those of his class code.
        if (e->CLASSE_CODE != codeGroupes)
            continue;
        const TGroupeClasse *groupe = GroupeEleve(*this, *e, matiere, matiereParent);
        if (groupe && groupe->NomGroupe == nomGroupe)
            liste.append(e);
    }
}

// Adds the codes of the class groups for pupils whose grid has the subject, whether or not they
// are in a group. The code is read from the group object and not from the pupil, and it is added
// once however many pupils share it.
void TEcole::GetCodesGroupesClasses(const QList<TEleve *> &eleves, const TMatiere *matiere,
                                    QStringList &liste)
{
    for (TEleve *e : eleves) {
        TGrille *grille = e->GetGrille();
        const TMatieresClasse *matieres = grille ? grille->GetMatieresClasse() : nullptr;
        if (!matieres || !matieres->FindByMatiere(matiere))
            continue;
        const QString code = GetGroupeClasses(e->CLASSE_CODE, SiteDe(*e))->ClasseCode;
        if (!liste.contains(code))
            liste.append(code);
    }
}

// ---------------------------------------------------------------- selections

void TEcole::GetElevesSelection(const QStringList &ids, const QStringList &clesClasses,
                                TEleveLines &liste) const
{
    liste.clear();
    // Pupils named one by one are listed even when they have left; those who come in through a
    // class are not.
    for (const QString &ligne : ids)
        if (TEleve *e = GetEleveById(StrToInt(ligne)))
            liste.append({e->GetNomMajuscule(), e});
    QList<TEleve *> integres;
    for (const QString &cle : clesClasses) {
        const TClasse *classe = GetClasseByKey(cle);
        if (!classe)
            continue;
        for (int s = 0; s < classe->NbEleves(); ++s) {
            TEleve *e = classe->GetEleve(s);
            if (!e->FlgSortie)
                liste.append({e->GetNomMajuscule(), e});
        }
        // The call empties integres first, so the pupils of the previous class are not carried
        // over to this one.
        GetElevesDaspaIntegres(classe, &integres);
        // An integrated pupil may already be listed by identifier or through his own class. The
        // test compares objects and not names, since two pupils may share a name.
        for (TEleve *e : integres)
            if (std::none_of(liste.begin(), liste.end(), [e](const auto &l) { return l.second == e; }))
                liste.append({e->GetNomMajuscule(), e});
    }
}

// Finds the pupils whose DASPA class and sub-class are those of the given class, using only the
// loaded year. A null class still empties the list, so no earlier result remains; a null list
// gives 0 without any search. Qt treats null and empty texts as equal, so a missing sub-class
// matches an empty one.
int TEcole::GetElevesDaspaIntegres(const TClasse *classe, QList<TEleve *> *liste) const
{
    if (!liste)
        return 0;
    liste->clear();
    if (!classe)
        return 0;
    PourChaqueEleve([&](TEleve &e) {
        if (e.CLASSE_CODE_DASPA == classe->ClasseCode && e.SOUS_CLASSE_DASPA == classe->SousClasse)
            liste->append(&e);
    });
    return static_cast<int>(liste->size());
}

namespace {

// Shared by the three class lists below, which differ only in their test. The classes keep the
// year's order, and the pointers stay owned by the vector, so the lines are valid only while the
// year keeps its classes.
template <class Keep>
void ListeClasses(const std::vector<std::unique_ptr<TClasse>> &classes, TClasseLines &liste, Keep keep)
{
    liste.clear();
    for (const auto &c : classes)
        if (keep(*c))
            liste.append({c->GetLibelle(), c.get()});
}

} // namespace

void TEcole::GetClassesFondamental(TClasseLines &liste) const
{
    ListeClasses(m_classes, liste, [](const TClasse &c) { return c.IsFondamental(); });
}

// The exact opposite of the test in GetClassesFondamental: a class is in one of the two lists and
// never in both.
void TEcole::GetClassesSecondaire(TClasseLines &liste) const
{
    ListeClasses(m_classes, liste, [](const TClasse &c) { return !c.IsFondamental(); });
}

void TEcole::GetClassesActives(TClasseLines &liste) const
{
    ListeClasses(m_classes, liste, [](const TClasse &c) { return !c.TousSortis(); });
}

// Adds the pupils whose photo changed after the start of the given day, with those whose photo has
// no date. The list is not emptied first, and pupils who have left are kept.
void TEcole::GetElevesPhotosChangees(QList<TEleve *> &liste, TDateTime date) const
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(TexteListes("SELECT ELEVE_ID FROM PHOTO_ELEVE WHERE DATE_MODIF > :dtModif OR DATE_MODIF IS NULL "
                      "ORDER BY ELEVE_ID"));
    q.ParamByName(QStringLiteral("dtModif")).SetAsDateTime(DateOnly(date));
    AjouteElevesDesLignes(*this, q, liste, false);
}

// Differs from GetElevesPhotosChangees: the time of day counts, a photo stamped exactly at the
// limit is included, one without a date is not, and the pupil needs an open study row in the
// loaded year.
int TEcole::GetElevesPhotoModifiee(QList<TEleve *> &liste, TDateTime depuis)
{
    liste.clear();
    // A zero date means no limit was given; the search then starts on 01/01/2010.
    const TDateTime borne = depuis.IsZero() ? TDateTime::EncodeDate(2010, 1, 1) : depuis;
    TQueryInternal q;
    q.SetRequestLive(false);
    // EXISTS only asks whether an open study row is there, so a pupil with several is still named
    // once for his photo row, where a join would repeat him.
    q.SQL().Add(QStringLiteral("SELECT P.ELEVE_ID FROM PHOTO_ELEVE P WHERE P.DATE_MODIF >= :dtDepuis AND EXISTS "
                               "(SELECT 1 FROM ETUDES E WHERE E.ELEVE_ID = P.ELEVE_ID AND E.DATE_SORTIE IS NULL "
                               "AND E.ANNEE_SCOLAIRE = :iAnnee) ORDER BY P.ELEVE_ID"));
    q.ParamByName(QStringLiteral("dtDepuis")).SetAsDateTime(borne);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
    q.Open();
    for (; !q.Eof(); q.Next())
        if (TEleve *e = GetEleveById(q.Fields(0).AsInteger()))
            liste.append(e);
    return int(liste.size());
}

void TEcole::GetElevesAvecMail(QList<TEleve *> &liste) const
{
    liste.clear();
    PourChaqueEleve([&liste](TEleve &e) {
        if (e.FlgSortie)
            return;
        // A present pupil qualifies by his own address, and the return prevents a second entry
        // through the second responsible person. Trimming makes an address of blanks count as
        // none.
        if (!e.GetMail().trimmed().isEmpty()) {
            liste.append(&e);
            return;
        }
        const tAdresseEleve adresse = e.GetAdresse();
        // Without an address of the pupil's own, this one counts only if its flag is 1 and the
        // text is not blank.
        if (adresse.FLG_RESPONSABLE2_MAIL == 1 && !adresse.RESPONSABLE2_MAIL.trimmed().isEmpty())
            liste.append(&e);
    });
}

// Lists the pupils of the year with a question mark in a bulletin remark. DISTINCT is needed
// because the join gives one row per matching subject, and a pupil may have several.
int TEcole::GetElevesRemarquesAVerifier(QList<TEleve *> &liste) const
{
    liste.clear();
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(TexteListes("select distinct BULLETIN_ELEVE.ELEVEID"));
    q.SQL().Add(TexteListes("from BULLETIN_ELEVE_MATIERE, BULLETIN_ELEVE"));
    q.SQL().Add(TexteListes("where REMARQUE1 like :sMotif"));
    q.SQL().Add(TexteListes("and BULLETIN_ELEVE_MATIERE.BULLETINID"));
    q.SQL().Add(TexteListes("in (select BULLETINID"));
    q.SQL().Add(TexteListes("from BULLETIN_ELEVE"));
    q.SQL().Add(TexteListes("where ANNEESCOLAIRE = :iAnneeScolaire)"));
    q.SQL().Add(TexteListes("and BULLETIN_ELEVE.BULLETINID = BULLETIN_ELEVE_MATIERE.BULLETINID"));
    q.SQL().Add(TexteListes("order by BULLETIN_ELEVE.ELEVEID"));
    // In LIKE only % and _ are wildcards, so the question mark stands for itself: "Bon travail ?"
    // matches and "Bon travail" does not. As a bound value it also stays out of the SQL text,
    // where it could be taken for a parameter marker.
    q.ParamByName(QStringLiteral("sMotif")).SetAsString(QStringLiteral("%?%"));
    q.ParamByName(QStringLiteral("iAnneeScolaire")).SetAsInteger(AnneeScolaire);
    AjouteElevesDesLignes(*this, q, liste, false);
    return static_cast<int>(liste.size());
}

TEleve *TEcole::GetEleveByMatriculeQuio(const QString &numero) const
{
    // Without this test an empty number would equal that of the first pupil who has none, and a
    // wrong pupil would be returned.
    if (numero.trimmed().isEmpty())
        return nullptr;
    // Searches the pupils of the loaded classes and stops at the first match. The number is
    // compared as given, so surrounding blanks prevent a match.
    for (const auto &c : m_classes)
        for (int s = 0; s < c->NbEleves(); ++s)
            if (c->GetEleve(s)->MATRICULE_QUIO == numero)
                return c->GetEleve(s);
    return nullptr;
}

// Fills in the pupil of each line from the identifier held as text in its first part, and removes
// the lines whose pupil the year does not hold. The first part keeps the identifier, and the
// remaining lines keep their order.
void TEcole::ResoudListeEleves(TEleveLines &lignes) const
{
    for (auto i = lignes.size(); i-- > 0;) {
        if (TEleve *e = GetEleveById(StrToInt(lignes[i].first)))
            lignes[i].second = e;
        else
            lignes.removeAt(i);
    }
}

// Makes a class that shows its own pupils together with the DASPA pupils integrated in it. The
// target is created only if there is none; an existing one is not emptied here. A null source
// leaves the target as it was, possibly null, so the caller should test it.
void TEcole::CopieClasseAvecIntegres(const TClasse *classe, std::unique_ptr<TClasse> &cible) const
{
    if (!classe)
        return;
    // The cast is needed because this method is const while the new class takes a non-const year.
    if (!cible)
        cible = std::make_unique<TClasse>(const_cast<TEcole *>(this));
    cible->ClasseCode = classe->ClasseCode;
    cible->SousClasse = classe->SousClasse;
    cible->GrilleCode = classe->GrilleCode;
    for (int i = 0; i < classe->NbEleves(); ++i)
        cible->AjouteEleveEmprunte(classe->GetEleve(i));
    QList<TEleve *> integres;
    // Searched with the source class, after its own pupils were added, so the integrated ones come
    // last.
    GetElevesDaspaIntegres(classe, &integres);
    for (TEleve *e : integres)
        cible->AjouteEleveEmprunte(e);
}
