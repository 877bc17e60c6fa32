// Checks of the year's timetable data, run before report cards, uploads and
// attributions, and the small subject lists of the same family.

#include "model/school/QUIOCLASSE.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/student/Class_Eleve.h"

namespace {

// Each element becomes one Add, in list order. The fragments carry no trailing space, so the
// statements rely on SQL() keeping every Add as a line of its own.
void CtlLignes(TQueryInternal &q, const QStringList &lignes)
{
    for (const QString &l : lignes)
        q.SQL().Add(l);
}

// Sorted as the windows' string lists are: without regard to case.
void CtlTrie(QStringList &liste)
{
    liste.sort(Qt::CaseInsensitive);
}

// The parameters must be bound before the call, since the query is opened here. The first row
// settles the answer and no column is read, so callers may select a constant.
bool CtlExiste(TQueryInternal &q)
{
    q.Open();
    return !q.Eof();
}

} // namespace

// Lists the class and grid pairs of open enrolments that have no row in GRILLE. The year is not
// tested, so an enrolment of an earlier year that was never closed counts too. A NULL code equals
// nothing in the subquery, so such a pair is listed as well. The order comes from the ORDER BY,
// not from CtlTrie.
int TEcole::GetGrillesInconnues(QStringList &liste) const
{
    liste.clear();
    TQueryInternal q;
    CtlLignes(q, {QStringLiteral("SELECT DISTINCT CLASSE_CODE, GRILLE_CODE FROM ETUDES"),
                  QStringLiteral("WHERE DATE_SORTIE IS NULL AND NOT EXISTS (SELECT 1 FROM GRILLE"),
                  QStringLiteral("  WHERE ETUDES.CLASSE_CODE = GRILLE.CLASSE_CODE"),
                  QStringLiteral("  AND ETUDES.GRILLE_CODE = GRILLE.GRILLE_CODE)"),
                  QStringLiteral("ORDER BY CLASSE_CODE, GRILLE_CODE")});
    q.Open();
    for (; !q.Eof(); q.Next())
        liste << q.FieldByName(QStringLiteral("CLASSE_CODE")).AsString() + QLatin1Char(' ') +
                     q.FieldByName(QStringLiteral("GRILLE_CODE")).AsString();
    return static_cast<int>(liste.size());
}

// Lists the class and grid pairs with open enrolments but no row in BULLETIN_CLASSE.
// FLG_FONDAMENTAL is tested for NULL as well because NULL <> 1 is not true in SQL: without that
// test, enrolments with no flag would drop out.
int TEcole::GetGrillesSansBulletin(QStringList &liste) const
{
    liste.clear();
    TQueryInternal q;
    CtlLignes(q,
              {QStringLiteral("SELECT DISTINCT CLASSE_CODE, GRILLE_CODE FROM ETUDES"),
               QStringLiteral("WHERE DATE_SORTIE IS NULL AND ANNEE_SCOLAIRE = :iAnneeParam"),
               QStringLiteral("AND ((FLG_FONDAMENTAL <> 1) OR (FLG_FONDAMENTAL IS NULL))"),
               QStringLiteral("AND NOT EXISTS (SELECT 1 FROM BULLETIN_CLASSE WHERE CODEETUDE = CLASSE_CODE"),
               QStringLiteral("  AND CODEGRILLE = GRILLE_CODE AND ANNEESCOLAIRE = :iAnnee)")});
    // Two parameters because the years have two sources: the enrolments follow the program's
    // active year, the report card rows the year this object holds.
    q.ParamByName(QStringLiteral("iAnneeParam")).SetAsInteger(GlobalParams.ANNEE);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
    q.Open();
    for (; !q.Eof(); q.Next())
        liste << q.FieldByName(QStringLiteral("CLASSE_CODE")).AsString() + QLatin1Char(',') +
                     q.FieldByName(QStringLiteral("GRILLE_CODE")).AsString();
    CtlTrie(liste);
    return static_cast<int>(liste.size());
}

// Lists the class subjects without a teacher, either in PROFID or through MATIERES_CLASSES_PROFS,
// for the class and grid pairs that still have an open enrolment. The LEFT JOIN fetches the
// parent's subject for the label and keeps the subjects that have no parent.
int TEcole::GetMatieresSansProfesseur(QStringList &liste)
{
    liste.clear();
    TMatieres *matieres = GetMatieres();
    TQueryInternal q;
    // A NULL among the teachers' class subjects would make NOT IN false for
    // every row: they are left out.
    CtlLignes(
        q,
        {QStringLiteral(
             "SELECT DISTINCT T1.CODEETUDE, T1.CODEGRILLE, T1.MATIEREID, T2.MATIEREID AS PARENTMAT"),
         QStringLiteral("FROM MATIERES_CLASSES T1"),
         QStringLiteral("LEFT JOIN MATIERES_CLASSES T2 ON T2.MATIERESCLASSEID = T1.ROOT_MATIERECLASSE"),
         QStringLiteral("WHERE T1.PROFID IS NULL AND T1.ANNEESCOLAIRE = :iAnnee AND T1.TYPE_DIVISION = 0"),
         QStringLiteral(
             "AND T1.MATIERESCLASSEID NOT IN (SELECT MATIERESCLASSEID FROM MATIERES_CLASSES_PROFS"),
         QStringLiteral("  WHERE MATIERESCLASSEID IS NOT NULL)"),
         QStringLiteral("AND EXISTS (SELECT 1 FROM ETUDES WHERE ETUDES.DATE_SORTIE IS NULL"),
         QStringLiteral("  AND ETUDES.CLASSE_CODE = T1.CODEETUDE AND ETUDES.GRILLE_CODE = T1.CODEGRILLE)")});
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        // A subject id the list from GetMatieres() does not know gives no line, so the count
        // returned can be lower than the number of rows read.
        const TMatiere *m = matieres->FindById(q.FieldByName(QStringLiteral("MATIEREID")).AsInteger());
        if (!m)
            continue;
        QString libelle = m->LIBELLE_OFFICIEL;
        const TMatiere *parent = matieres->FindById(q.FieldByName(QStringLiteral("PARENTMAT")).AsInteger());
        // Types 2 and 3 are variants under a parent subject, so their own label is not enough to
        // place them. A type 2 subject "Anglais" whose parent is "Langue 1" is listed as "Langue 1
        // : Anglais"; with another type, or when no parent is found, it stays "Anglais".
        if ((m->TYPE_MATIERE == 2 || m->TYPE_MATIERE == 3) && parent)
            libelle = parent->LIBELLE_OFFICIEL + QStringLiteral(" : ") + libelle;
        liste << q.FieldByName(QStringLiteral("CODEETUDE")).AsString() + QLatin1Char(',') +
                     q.FieldByName(QStringLiteral("CODEGRILLE")).AsString() + QLatin1Char(',') + libelle;
    }
    CtlTrie(liste);
    return static_cast<int>(liste.size());
}

// Works in two stages. The query pairs each open enrolment of the year with the subjects of its
// class and grid that have no PROFID, leaving out the pairs where the pupil is already assigned to
// a teacher. The loop then drops the optional subjects the pupil does not follow, which the query
// cannot tell apart.
int TEcole::GetElevesSansProfesseur(QStringList &liste)
{
    liste.clear();
    TMatieres *matieres = GetMatieres();
    TQueryInternal q;
    CtlLignes(
        q, {QStringLiteral(
                "SELECT DISTINCT ETUDES.ELEVE_ID, MC.MATIEREID, MC.MATIERESCLASSEID, MC.ROOT_MATIERECLASSE"),
            QStringLiteral("FROM MATIERES_CLASSES MC, ETUDES"),
            QStringLiteral("WHERE MC.ANNEESCOLAIRE = :iAnnee AND ETUDES.ANNEE_SCOLAIRE = :iAnnee"),
            QStringLiteral("AND ETUDES.DATE_SORTIE IS NULL AND MC.PROFID IS NULL AND MC.TYPE_DIVISION = 0"),
            QStringLiteral("AND MC.CODEETUDE = ETUDES.CLASSE_CODE AND MC.CODEGRILLE = ETUDES.GRILLE_CODE"),
            QStringLiteral("AND (MC.FLG_GROUPE_ENSEIGNANT IS NULL OR MC.FLG_GROUPE_ENSEIGNANT <> 1)"),
            QStringLiteral(
                "AND NOT EXISTS (SELECT 1 FROM MATIERES_CLASSES_PROFS_ELEVES PE, MATIERES_CLASSES_PROFS P"),
            QStringLiteral("  WHERE P.MATIERESCLASSEID = MC.MATIERESCLASSEID"),
            QStringLiteral("  AND P.MATIERESCLASSESPROF_ID = PE.MATIERESCLASSESPROF_ID"),
            QStringLiteral("  AND PE.ELEVE_ID = ETUDES.ELEVE_ID)")});
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        // Both lookups can fail, for a pupil or a subject that is not among those this object
        // knows; the row is then passed over.
        TEleve *eleve = GetEleveById(q.FieldByName(QStringLiteral("ELEVE_ID")).AsInteger());
        const TMatiere *m = matieres->FindById(q.FieldByName(QStringLiteral("MATIEREID")).AsInteger());
        if (!eleve || !m)
            continue;
        QString libelle = m->LIBELLE_OFFICIEL;
        // Types 1 to 3 depend on the pupil's own choice or sex. The label is emptied first and set
        // again only when the subject's CODE_LIEN matches the pupil, so an empty label afterwards
        // means "not for this pupil". Other types keep the label set above.
        if (m->TYPE_MATIERE >= 1 && m->TYPE_MATIERE <= 3) {
            libelle.clear();
            const TMatiereClasse *mc = GetMatiereClasseEleveById(
                q.FieldByName(QStringLiteral("MATIERESCLASSEID")).AsInteger(), eleve);
            const TMatiereClasse *parent = GetMatiereClasseEleveById(
                q.FieldByName(QStringLiteral("ROOT_MATIERECLASSE")).AsInteger(), eleve);
            // Both the class subject and its parent are required, even for type 1, which does not
            // show the parent's label. If either is missing the label stays empty and the pupil is
            // not listed for this subject.
            if (mc && parent && mc->Matiere && parent->Matiere) {
                const QString lien = mc->Matiere->CODE_LIEN;
                const QString composee =
                    parent->Matiere->LIBELLE_OFFICIEL + QStringLiteral(": ") + mc->Matiere->LIBELLE_OFFICIEL;
                if (m->TYPE_MATIERE == 3) {
                    if (lien == eleve->GetInfo().SEXE_TYPE)
                        libelle = composee;
                } else if (m->TYPE_MATIERE == 2) {
                    const tEtudeEleve etude = eleve->GetEtude();
                    const int sousType = parent->Matiere->TYPE_SOUSMATIERE;
                    // The parent's TYPE_SOUSMATIERE says which of the pupil's three languages to
                    // compare. With sub-type 2 and CODE_LIEN "ANG", a pupil whose CODE_LANGUE_2 is
                    // "ANG" is listed; one who has "ANG" only in CODE_LANGUE is not.
                    if ((sousType == 1 && lien == etude.CODE_LANGUE) ||
                        (sousType == 2 && lien == etude.CODE_LANGUE_2) ||
                        (sousType == 3 && lien == etude.CODE_LANGUE_3))
                        libelle = composee;
                } else if (lien == eleve->GetEtude().CODE_RELIGION) {
                    libelle = mc->Matiere->LIBELLE_OFFICIEL;
                }
            }
        }
        // Drops the optional subjects that did not match, and also an ordinary subject whose
        // official label is empty.
        if (libelle.isEmpty())
            continue;
        liste << eleve->CLASSE_CODE + QLatin1Char(',') + eleve->GRILLE_CODE + QLatin1Char(',') +
                     eleve->GetNomPrenom() + QLatin1Char(',') + libelle;
    }
    CtlTrie(liste);
    return static_cast<int>(liste.size());
}

// Pairs every grid of the three classes with every code of the fixed list and keeps the pairs for
// which no class subject carries the code. A grid lacking two codes gives two lines. The class is
// not shown: a grid code used by two of the classes appears once per code, even if only one of
// them lacks it.
int TEcole::GetCodesOfficielsManquants(QStringList &liste) const
{
    liste.clear();
    static const int kCodes[] = {1022, 1010, 7951,  1105,  3101,  2090, 6101,
                                 4419, 4420, 44211, 44212, 44213, 5241};
    QString codes;
    // Builds the codes as a derived table: "SELECT 1022 AS CODE_OFFICIEL UNION ALL SELECT 1010"
    // and so on. Only the first SELECT names the column, because a UNION takes its column names
    // from there.
    for (int code : kCodes)
        codes += (codes.isEmpty() ? QStringLiteral("SELECT %1 AS CODE_OFFICIEL")
                                  : QStringLiteral(" UNION ALL SELECT %1"))
                     .arg(code);
    TQueryInternal q;
    // The class subjects are those of the year asked, as the pupils are.
    CtlLignes(q, {QStringLiteral("SELECT DISTINCT E.GRILLE_CODE, C.CODE_OFFICIEL AS CODE_MANQUANT"),
                  QStringLiteral("FROM ETUDES E, (") + codes + QStringLiteral(") C"),
                  QStringLiteral("WHERE E.CLASSE_CODE IN ('1 DI S1', 'S1', 'CF4 S1')"),
                  QStringLiteral("AND E.ANNEE_SCOLAIRE = :iAnnee AND E.DATE_SORTIE IS NULL"),
                  QStringLiteral("AND NOT EXISTS (SELECT 1 FROM MATIERES_CLASSES MC, MATIERES M"),
                  QStringLiteral("  WHERE MC.CODEETUDE = E.CLASSE_CODE AND MC.CODEGRILLE = E.GRILLE_CODE"),
                  QStringLiteral("  AND MC.ANNEESCOLAIRE = :iAnnee AND MC.TYPE_MATIERE = '7'"),
                  QStringLiteral("  AND MC.MATIEREID = M.MATIEREID AND M.CODE_OFFICIEL = C.CODE_OFFICIEL)"),
                  QStringLiteral("ORDER BY E.GRILLE_CODE, C.CODE_OFFICIEL")});
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
    q.Open();
    for (; !q.Eof(); q.Next())
        liste << q.FieldByName(QStringLiteral("GRILLE_CODE")).AsString() + QLatin1Char(';') +
                     q.FieldByName(QStringLiteral("CODE_MANQUANT")).AsString();
    return static_cast<int>(liste.size());
}

// The year is fixed in the statement and does not follow AnneeScolaire: the answer is the same
// whichever year this object holds.
bool TEcole::ExisteGrillesCourtes2025() const
{
    TQueryInternal q;
    CtlLignes(q, {QStringLiteral("SELECT DISTINCT GRILLE_CODE FROM ETUDES WHERE ANNEE_SCOLAIRE = 2025"),
                  QStringLiteral("AND LEN(GRILLE_CODE) IN (2, 3, 4) AND DATE_SORTIE IS NULL")});
    return CtlExiste(q);
}

// The pupil only serves to name the class and sub-class; the answer is about the whole group.
// DATE_SORTIE is not tested, so the result of a pupil who has left counts too. Without a pupil or
// a class the answer is false.
bool TEcole::ClasseAResultats(const TEleve *eleve) const
{
    if (!eleve || !eleve->Classe)
        return false;
    TQueryInternal q;
    // An empty sub-class is the rows without one.
    CtlLignes(q,
              {QStringLiteral("SELECT 1 AS EXISTE FROM ETUDES WHERE ANNEE_SCOLAIRE = :iAnnee"),
               QStringLiteral("AND CLASSE_CODE = :sClasseCode AND COALESCE(SOUS_CLASSE, '') = :sSousClasse"),
               QStringLiteral("AND RESULTAT IS NOT NULL")});
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
    q.ParamByName(QStringLiteral("sClasseCode")).SetAsString(eleve->Classe->ClasseCode);
    q.ParamByName(QStringLiteral("sSousClasse")).SetAsString(eleve->Classe->SousClasse);
    return CtlExiste(q);
}

// The year is read from MATIERES_CLASSES, which the competences reach through their class subject
// id.
bool TEcole::ExisteCompetencesPIA() const
{
    TQueryInternal q;
    CtlLignes(
        q, {QStringLiteral("SELECT 1 FROM MATIERES_CLASSES_COMPET_PIA WHERE MATIERESCLASSE_ID IN"),
            QStringLiteral("(SELECT MATIERESCLASSEID FROM MATIERES_CLASSES WHERE ANNEESCOLAIRE = :iAnnee)")});
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
    return CtlExiste(q);
}

// DISTINCT is needed because the same subject can stand in several grids of the class. The lines
// hold pointers obtained from GetMatieres(), not copies, and come in the order the query returns
// them.
void TEcole::GetMatieresFormationCommune(const QString &classeCode, TMatiereLines &liste)
{
    liste.clear();
    TMatieres *matieres = GetMatieres();
    TQueryInternal q;
    q.SQL().Add(
        QStringLiteral("SELECT DISTINCT MATIEREID FROM MATIERES_CLASSES WHERE ANNEESCOLAIRE = :iAnnee "
                       "AND CODEETUDE = :sCodeClasse AND FLG_FORMATION_COMMUNE = 1"));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
    q.ParamByName(QStringLiteral("sCodeClasse")).SetAsString(classeCode);
    q.Open();
    for (; !q.Eof(); q.Next())
        if (TMatiere *m = matieres->FindById(q.Fields(0).AsInteger()))
            liste.append({m->LIBELLE_OFFICIEL, m});
}

// The counterpart of GetMatieresFormationCommune for one grid; a NULL flag counts as 0. The split
// is made row by row, so a subject flagged in one grid and not in another can appear in both
// lists.
void TEcole::GetMatieresGrille(const QString &classeCode, const QString &grilleCode, TMatiereLines &liste)
{
    liste.clear();
    TMatieres *matieres = GetMatieres();
    TQueryInternal q;
    q.SQL().Add(
        QStringLiteral("SELECT DISTINCT MATIEREID FROM MATIERES_CLASSES WHERE ANNEESCOLAIRE = :iAnnee "
                       "AND (FLG_FORMATION_COMMUNE = 0 OR FLG_FORMATION_COMMUNE IS NULL) "
                       "AND CODEETUDE = :sCodeClasse AND CODEGRILLE = :sCodeGrille"));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
    q.ParamByName(QStringLiteral("sCodeClasse")).SetAsString(classeCode);
    q.ParamByName(QStringLiteral("sCodeGrille")).SetAsString(grilleCode);
    q.Open();
    for (; !q.Eof(); q.Next())
        if (TMatiere *m = matieres->FindById(q.Fields(0).AsInteger()))
            liste.append({m->LIBELLE_OFFICIEL, m});
}

// Finds the optional subjects that at least one present pupil of the class and sub-class follows,
// by matching the subject's CODE_LIEN with a code held by the pupils: religion for type 1, one of
// three languages for type 2, sex for type 3. Any other type, or a type 2 with a sub-type outside
// 1 to 3, leaves the list empty.
void TEcole::GetMatieresOptionnellesClasse(const QString &classeCode, const QString &sousClasse,
                                           const QString &grilleCode, std::uint8_t typeMatiere,
                                           std::uint8_t sousType, QList<TMatiere *> &liste)
{
    liste.clear();
    QString colonne;
    // A column name cannot be a bound parameter, so it is put together from fixed texts only:
    // sub-type 1 gives CODE_LANGUE, sub-type 2 gives CODE_LANGUE_2. Type 3 leaves it empty because
    // it takes another query form below.
    if (typeMatiere == 1)
        colonne = QStringLiteral("CODE_RELIGION");
    else if (typeMatiere == 2 && sousType >= 1 && sousType <= 3)
        colonne =
            sousType == 1 ? QStringLiteral("CODE_LANGUE") : QStringLiteral("CODE_LANGUE_%1").arg(sousType);
    else if (typeMatiere != 3)
        return; // no pupils' column names that kind
    // A blank grid means the whole sub-class. The same flag must govern both the condition in the
    // text and the binding of sCodeGrille further down, or the parameter and the statement no
    // longer agree.
    const bool parGrille = !grilleCode.trimmed().isEmpty();
    const QString etudes =
        QStringLiteral("FROM ETUDES WHERE ANNEE_SCOLAIRE = :iAnnee AND CLASSE_CODE = :sCodeClasse "
                       "AND COALESCE(SOUS_CLASSE, '') = :sSousClasse AND DATE_SORTIE IS NULL") +
        (parGrille ? QStringLiteral(" AND GRILLE_CODE = :sCodeGrille") : QString());
    TQueryInternal q;
    // Subjects without a CODE_LIEN are excluded, otherwise an empty one would match every pupil
    // whose own code is empty.
    q.SQL().Add(QStringLiteral("SELECT MATIEREID FROM MATIERES WHERE TYPE_MATIERE = :sTypeMatiere "
                               "AND CODE_LIEN <> '' AND CODE_LIEN IN"));
    // The sex is read from ELEVES, not from the enrolment, so this form first collects the pupils'
    // ids from the shared ETUDES fragment. The other form reads the code directly from ETUDES.
    if (typeMatiere == 3)
        q.SQL().Add(QStringLiteral("(SELECT SEXE_TYPE FROM ELEVES WHERE ELEVE_ID IN (SELECT ELEVE_ID ") +
                    etudes + QStringLiteral("))"));
    else
        q.SQL().Add(QStringLiteral("(SELECT DISTINCT ") + colonne + QLatin1Char(' ') + etudes +
                    QLatin1Char(')'));
    // TYPE_MATIERE is compared as text: type 2 is bound as "2".
    q.ParamByName(QStringLiteral("sTypeMatiere")).SetAsString(QString::number(typeMatiere));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
    q.ParamByName(QStringLiteral("sCodeClasse")).SetAsString(classeCode);
    q.ParamByName(QStringLiteral("sSousClasse")).SetAsString(sousClasse);
    if (parGrille)
        q.ParamByName(QStringLiteral("sCodeGrille")).SetAsString(grilleCode);
    TMatieres *matieres = GetMatieres();
    q.Open();
    for (; !q.Eof(); q.Next())
        if (TMatiere *m = matieres->FindById(q.Fields(0).AsInteger()))
            liste.append(m);
}

// The grids are added after whatever the list already holds; a caller who wants only these must
// pass it empty. Only grid codes of two to four characters with an open enrolment are taken.
void TEcole::GetGrillesFormePhase(QStringList &liste, const QString &forme, const QString &phase) const
{
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("SELECT DISTINCT GRILLE_CODE FROM ETUDES WHERE ANNEE_SCOLAIRE = :iAnnee "
                               "AND LEN(GRILLE_CODE) IN (2, 3, 4) AND DATE_SORTIE IS NULL "
                               "AND FORME = :sForme AND PHASE_SP = :sPhase ORDER BY GRILLE_CODE"));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
    q.ParamByName(QStringLiteral("sForme")).SetAsString(forme);
    q.ParamByName(QStringLiteral("sPhase")).SetAsString(phase);
    q.Open();
    for (; !q.Eof(); q.Next())
        liste << q.Fields(0).AsString();
}

// Stamps the report card rows of each subject, one statement per subject and without regard to the
// year. GETDATE() is evaluated by the database, so the workstation's clock plays no part.
void TEcole::MarqueMatieresModifiees(const QList<TMatiere *> &matieres) const
{
    for (const TMatiere *m : matieres) {
        // Null entries and subjects with an id below 1 are passed over, as no row is to be stamped
        // for them.
        if (!m || m->Id < 1)
            continue;
        TQueryInternal q;
        q.SQL().Add(QStringLiteral(
            "UPDATE BULLETIN_ELEVE_MATIERE SET DATE_MODIF = GETDATE() WHERE MATIEREID = :iMatiere"));
        q.ParamByName(QStringLiteral("iMatiere")).SetAsInteger(m->Id);
        q.ExecSQL();
    }
}

// The class is fixed and only the grids vary. Each grid is checked first, so one already marked is
// not set again.
void TEcole::MarqueGrillesDfpc6tq(const QStringList &grilles)
{
    const QString classe = QStringLiteral("1 DQ DFP 6");
    for (const QString &grille : grilles)
        if (!IsGrilleDFPC6TQ(classe, grille))
            SetGrilleDfpc6tq(classe, grille);
}
