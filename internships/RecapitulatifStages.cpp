/*
 * Turns internships into a shown list, a planning and an Excel workbook, each built from the one
 * before. Source rows, read by a query or parsed from the school's text list, become a tree of
 * nodes, and the tree becomes planning lines that feed either the class sections or the export.
 * The planning columns come from a direct query, while the export goes through each pupil's own
 * internship list, which it loads ahead and releases at the end. Nodes and lines carry plain
 * pointers to pupils, classes and employers, so those objects have to stay alive as long as the
 * lists are used.
 */
#include "internships/RecapitulatifStages.h"

#include "core/SqlValues.h"
#include "core/TBaseClasse.h"
#include "core/base/Collation.h"
#include "core/base/DateRoutines.h"
#include "core/base/Folders.h"
#include "core/base/Messages.h"
#include "documents/DonneesRapport.h"
#include "internships/Class_Stages.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"

#include <xlsxwriter.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QTemporaryFile>
#include <algorithm>
#include <functional>

namespace {

// A value of zero or below counts as no date and gives a null string, which the workbook writer
// then leaves as an empty cell.
QString RecapDate(TDateTime d)
{
    return d.Value() > 0 ? FormatDateShort(d) : QString();
}

// Reading with value(0) makes a node without columns compare as an empty text instead of failing
// on the index.
bool RecapAvant(const TNoeudStage &a, const TNoeudStage &b)
{
    return CompareTextLocale(a.Colonnes.value(0), b.Colonnes.value(0), Qt::CaseInsensitive) < 0;
}

// Sorts the top level and its direct children, which is as deep as ConstruitVueStages builds. The
// sort is stable, so several internships of one pupil, which share the same label, stay in the
// order of the source rows.
void RecapTrie(QList<TNoeudStage> &noeuds)
{
    std::stable_sort(noeuds.begin(), noeuds.end(), RecapAvant);
    for (TNoeudStage &n : noeuds)
        std::stable_sort(n.Enfants.begin(), n.Enfants.end(), RecapAvant);
}

// An id of 0 means the line carries no internship, so no lookup is made. The result is found
// through the pupil's list and has to be used before ReleaseStages is called on that pupil.
TStage *RecapStage(TEleve &eleve, int stageId)
{
    return stageId > 0 ? eleve.GetStages()->FindById(stageId) : nullptr;
}

// The landline comes first; when it is blank the mobile number is returned as it is, even if that
// is empty too.
QString RecapTelephone(const TResponsableEmployeur &r)
{
    return r.TELEPHONE.trimmed().isEmpty() ? r.GSM : r.TELEPHONE;
}

// What the planning list prints of one internship.
struct TRecapColonnes
{
    // Nom is the employer's name and Tuteur the tutor's. RecapLitColonnes fills the fields by
    // position from the second selected column on, so this order and that of the SELECT must
    // change together.
    QString Nom, Rue, Numero, CodePostal, Localite, Tuteur, Telephone, Gsm, Mail;
};

// The planning columns of the internships, read together (a group of ids a
// statement); an internship whose employer is gone is absent, as the
// pupil's list leaves it out.
QHash<int, TRecapColonnes> RecapLitColonnes(const QList<int> &ids)
{
    // Keyed by STAGE_ID, so an id given twice still yields a single entry.
    QHash<int, TRecapColonnes> r;
    // One placeholder list of fixed size serves all batches: 1200 ids take three statements, with
    // 500, 500 and 200 ids. An empty list of ids runs none.
    static const TListeEntiersSql places(QStringLiteral("s"), 500);
    for (qsizetype debut = 0; debut < ids.size(); debut += places.Taille()) {
        const QList<int> lot = ids.mid(debut, places.Taille());
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(
            QStringLiteral("SELECT S.STAGE_ID, E.NOM, E.RUE, E.NUMERO, E.CODE_POSTAL, E.LOCALITE, R.NOM, "
                           "R.TELEPHONE, R.GSM, R.MAIL FROM STAGE S"));
        // The inner join drops an internship whose employer row is missing, whereas the left join
        // on the tutor below keeps an internship that has no tutor.
        q.SQL().Add(QStringLiteral("JOIN EMPLOYEURS E ON E.EMPLOYEUR_ID = S.EMPLOYEUR_ID"));
        // A tutor counts only among the employer's own contacts.
        q.SQL().Add(QStringLiteral("LEFT JOIN RESP_EMPLOYEURS R ON R.RESP_EMPLOYEUR_ID = S.TUTEUR_ID "
                                   "AND R.EMPLOYEUR_ID = S.EMPLOYEUR_ID"));
        q.SQL().Add(QStringLiteral("WHERE S.STAGE_ID IN (") + places.Places() + QLatin1Char(')'));
        // The last batch may hold fewer ids than there are placeholders, so its real size is
        // passed along with the function that supplies each id.
        places.Lie(q, lot.size(), [&lot](qsizetype i) { return lot[i]; });
        for (q.Open(); !q.Eof(); q.Next())
            r.insert(q.Fields(0).AsInteger(),
                     {q.Fields(1).AsString(), q.Fields(2).AsString(), q.Fields(3).AsString(),
                      q.Fields(4).AsString(), q.Fields(5).AsString(), q.Fields(6).AsString(),
                      q.Fields(7).AsString(), q.Fields(8).AsString(), q.Fields(9).AsString()});
    }
    return r;
}

// Fills the line from its pupil, which must be set beforehand. A null `c` means the internship was
// not found: the line then shows the pupil's name and seven empty columns.
void RecapColonnesPlanning(TLignePlanning &l, const TRecapColonnes *c)
{
    // All eight columns are created first because the lines below assign by index; columns 6 and 7
    // stay empty.
    l.Colonnes = QStringList(8, QString());
    l.Colonnes[0] = LibelleEleveStage(*l.Eleve);
    if (!c)
        return;
    l.Colonnes[1] = c->Nom;
    // The address takes two lines in one cell: "Rue Haute", "5", "4000" and "Liège" give "Rue
    // Haute, 5" above "4000 Liège".
    l.Colonnes[2] = c->Rue + QStringLiteral(", ") + c->Numero + QLatin1Char('\n') + c->CodePostal +
                    QLatin1Char(' ') + c->Localite;
    l.Colonnes[3] = c->Tuteur;
    // Same fallback to the mobile number as RecapTelephone, here on the texts read by the query.
    l.Colonnes[4] = c->Telephone.trimmed().isEmpty() ? c->Gsm : c->Telephone;
    l.Colonnes[5] = c->Mail;
}

// Walks the tree depth first and appends to `ids` without clearing it. Groups and lines with no
// internship id add nothing themselves, but the children of a group are still visited.
void RecapIds(const QList<TNoeudStage> &noeuds, QList<int> &ids)
{
    for (const TNoeudStage &n : noeuds) {
        if (n.Eleve && n.StageId > 0)
            ids << n.StageId;
        RecapIds(n.Enfants, ids);
    }
}

// Flattens the tree into its pupil lines, in display order. The pointers lead into the lists
// passed in, so these must not be changed or destroyed while the result is in use.
void RecapPlanningEleves(const QList<TLignePlanning> &lignes, QList<const TLignePlanning *> &eleves)
{
    for (const TLignePlanning &l : lignes) {
        if (l.Eleve)
            eleves << &l;
        RecapPlanningEleves(l.Enfants, eleves);
    }
}

// Gives an empty text both for an id that is not set and for a teacher who cannot be found, so
// callers need no test of their own.
QString RecapMaitre(TEcole &ecole, int profId)
{
    if (profId <= 0)
        return QString();
    const TProfesseur *p = ecole.GetProfesseurs()->FindById(profId);
    return p ? p->NOM + QLatin1Char(' ') + p->PRENOM : QString();
}

} // namespace

// "12,7,01/09/2024,30/06/2025,45" gives pupil 12, employer 7, the two dates as text and internship
// 45; without the last field StageId is 0. The result is filled before the two ids are judged, so
// after a false return its content must be ignored.
bool LitLigneStage(const QString &ligne, TLigneSourceStage &resultat)
{
    const QStringList champs = ligne.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Empty fields are dropped before counting, so "12,,01/09/2024,30/06/2025" leaves three fields
    // and is refused.
    if (champs.size() < 4)
        return false;
    bool okEleve = false, okEmployeur = false;
    resultat.EleveId = champs[0].trimmed().toInt(&okEleve);
    resultat.EmployeurId = champs[1].trimmed().toInt(&okEmployeur);
    resultat.Debut = champs[2].trimmed();
    resultat.Fin = champs[3].trimmed();
    // The optional fifth field has no part in the return value: a text that is not a number reads
    // as 0, the same as no internship id.
    resultat.StageId = champs.size() > 4 ? champs[4].trimmed().toInt() : 0;
    return okEleve && okEmployeur;
}

QList<TLigneSourceStage> LignesStagesEnCours(TDateTime aujourdhui)
{
    QList<TLigneSourceStage> lignes;
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT ELEVE_ID, EMPLOYEUR_ID, DATE_DEBUT, DATE_FIN, STAGE_ID FROM STAGE"));
    // The fixed order by id matters later: the stable sort of the views keeps it between lines
    // with the same label.
    q.SQL().Add(QStringLiteral("WHERE DATE_FIN >= :dtFin ORDER BY STAGE_ID"));
    // The time of day is removed from the limit. With a limit of today at 14:30, an internship
    // stored as ending today at midnight would already be left out.
    q.ParamByName(QStringLiteral("dtFin")).SetAsDateTime(DateOnly(aujourdhui));
    for (q.Open(); !q.Eof(); q.Next()) {
        TLigneSourceStage l;
        l.EleveId = q.Fields(0).AsInteger();
        l.EmployeurId = q.Fields(1).AsInteger();
        l.Debut = RecapDate(q.Fields(2).AsDateTime());
        l.Fin = RecapDate(q.Fields(3).AsDateTime());
        l.StageId = q.Fields(4).AsInteger();
        lignes << l;
    }
    return lignes;
}

QList<TLigneSourceStage> LignesStagesAnnee(const TEcole &ecole)
{
    QStringList texte;
    ecole.GetListeStages(texte);
    QList<TLigneSourceStage> lignes;
    for (const QString &t : texte) {
        // A new record for each text, since a refused line may leave some fields filled. Refused
        // lines are left out without a message.
        TLigneSourceStage l;
        if (LitLigneStage(t, l))
            lignes << l;
    }
    return lignes;
}

QString LibelleEleveStage(const TEleve &eleve)
{
    return eleve.GetNomMajuscule() + QLatin1Char(' ') + eleve.PRENOM;
}

// The pupil view is a flat list; the other two views have one group per class or employer with the
// pupils' lines as children. A group is created when its first line turns up, so no group is ever
// empty.
QList<TNoeudStage> ConstruitVueStages(TEcole &ecole, TVueStages vue, const QList<TLigneSourceStage> &lignes)
{
    QList<TNoeudStage> noeuds;
    // Maps a class or employer to the position of its group in `noeuds`. Positions are kept rather
    // than pointers to the nodes because appending can move the list's elements. The key is the
    // object's address, so two classes with the same label stay separate groups.
    QHash<const void *, qsizetype> groupes;
    TEmployeurs *employeurs = ecole.GetEmployeurs();
    for (const TLigneSourceStage &l : lignes) {
        TEleve *eleve = ecole.GetEleveById(l.EleveId);
        if (!eleve)
            continue;
        TEmployeur *employeur = employeurs->FindById(l.EmployeurId);
        TNoeudStage n;
        n.Eleve = eleve;
        n.StageId = l.StageId;
        const QString classe = eleve->Classe ? eleve->Classe->GetLibelle() : QString();
        const QString nomEmployeur = employeur ? employeur->NOM : QString();
        n.Colonnes = {LibelleEleveStage(*eleve), classe, nomEmployeur, l.Debut, l.Fin};
        const void *cle = nullptr;
        if (vue == TVueStages::Eleve) {
            noeuds << n;
            continue;
        }
        if (vue == TVueStages::Classe) {
            // A pupil without a class has no group to go under and is absent from this view,
            // though the pupil view still lists him with an empty class.
            if (!eleve->Classe)
                continue;
            // The group's own row already shows the class, so it is not repeated on each child;
            // the employer view does the same with column 2.
            n.Colonnes[1].clear();
            cle = eleve->Classe;
        } else {
            if (!employeur)
                continue;
            n.Colonnes[2].clear();
            cle = employeur;
        }
        auto it = groupes.constFind(cle);
        if (it == groupes.constEnd()) {
            TNoeudStage g;
            if (vue == TVueStages::Classe) {
                g.Classe = eleve->Classe;
                g.Colonnes = {classe, QString(), QString(), QString(), QString()};
            } else {
                g.Employeur = employeur;
                g.Colonnes = {nomEmployeur, QString(), QString(), QString(), QString()};
            }
            // The size before the append is the position the new group is about to take: 0 for the
            // first group, 1 for the second.
            it = groupes.insert(cle, noeuds.size());
            noeuds << g;
        }
        noeuds[*it].Enfants << n;
    }
    // Sorting has to come last, since it moves the groups and the positions held in `groupes` no
    // longer match afterwards.
    RecapTrie(noeuds);
    return noeuds;
}

// The order must match the column indexes filled in RecapColonnesPlanning; the last two headings
// have no data behind them.
QStringList TitresPlanningStages()
{
    return {QStringLiteral("Elève (Nom et prénom)"),
            QStringLiteral("Nom de l'entreprise"),
            QStringLiteral("Coordonnées de l'entreprise (adresse du stage)"),
            QStringLiteral("Nom du tuteur en entreprise"),
            QStringLiteral("Téléphone du tuteur"),
            QStringLiteral("Mail du tuteur"),
            QStringLiteral("Date de prise de contact/ visite envisagés"),
            QStringLiteral("Nom du professeur assurant cette visite")};
}

QList<TLignePlanning> ConstruitPlanning(const QList<TNoeudStage> &vue, bool seulementTrouves)
{
    // Read now, never from a pupil's cached list: every list shows the
    // internships as stored.
    QList<int> ids;
    // The ids of the whole tree are gathered first so that the columns are read in batches instead
    // of one query per line.
    RecapIds(vue, ids);
    const QHash<int, TRecapColonnes> colonnes = RecapLitColonnes(ids);
    // A std::function because the lambda calls itself by name to go down into the groups.
    // Capturing by reference works here since it runs only before this method returns.
    std::function<void(const QList<TNoeudStage> &, QList<TLignePlanning> &)> copie =
        [&](const QList<TNoeudStage> &noeuds, QList<TLignePlanning> &sortie) {
            for (const TNoeudStage &n : noeuds) {
                TLignePlanning l;
                // Only the class is carried over from a group. An employer group keeps its label
                // but has no class, so SectionsPlanning passes over it.
                if (n.IsGroupe()) {
                    l.Classe = n.Classe;
                    l.Colonnes = QStringList(8, QString());
                    l.Colonnes[0] = n.Colonnes.value(0);
                    // The group is kept even when `seulementTrouves` removes all its children;
                    // SectionsPlanning is what leaves out groups without pupils.
                    copie(n.Enfants, l.Enfants);
                    sortie << l;
                    continue;
                }
                l.Eleve = n.Eleve;
                l.StageId = n.StageId;
                const auto it = colonnes.constFind(n.StageId);
                // A line whose StageId is 0 also ends up here, because RecapIds never asked for
                // it.
                if (it == colonnes.constEnd() && seulementTrouves)
                    continue;
                RecapColonnesPlanning(l, it == colonnes.constEnd() ? nullptr : &*it);
                sortie << l;
            }
        };
    QList<TLignePlanning> planning;
    copie(vue, planning);
    return planning;
}

QList<TSectionPlanning> SectionsPlanning(TEcole &ecole, const QList<TLignePlanning> &planning,
                                         const QSet<const TClasse *> &cochees)
{
    QList<TSectionPlanning> sections;
    const TDateTime debutAnnee = ecole.GetDateDebutAnnee();
    for (const TLignePlanning &g : planning) {
        // Only top-level class groups give sections, so a planning made from the pupil or employer
        // view gives none.
        if (!g.IsGroupe() || !g.Classe || !cochees.contains(g.Classe))
            continue;
        QList<const TLignePlanning *> eleves;
        RecapPlanningEleves(g.Enfants, eleves);
        if (eleves.isEmpty())
            continue;
        TSectionPlanning s;
        // The lines are copied, so a section no longer depends on the planning list, though its
        // pupil pointers still lead to the same pupils.
        for (const TLignePlanning *l : eleves)
            s.Lignes << *l;
        // The first pupil in the list speaks for the whole section: the class label, the study
        // description and the supervising teacher are all taken from him.
        TEleve *premier = eleves.first()->Eleve;
        s.Classe = premier->Classe ? premier->Classe->GetLibelle() : g.Colonnes.value(0);
        s.Section = premier->GetEtude().DESCRIPTIF;
        // The supervising teacher of the pupil's latest internship, when it
        // belongs to this year.
        TStages *stages = premier->GetStages();
        // The count is tested before item 0 is read. With no internship, or one that began before
        // the school year, MaitreStage stays empty.
        if (stages->Count() > 0 && stages->GetItem(0)->DATE_DEBUT >= debutAnnee)
            s.MaitreStage = RecapMaitre(ecole, stages->GetItem(0)->PROF_ID);
        // Releases the list obtained above; `stages` must not be used beyond this point.
        premier->ReleaseStages();
        sections << s;
    }
    return sections;
}

// The position of a heading is a contract with LignesExportStages: heading 0 names r[0] and
// heading 41 names r[41]. Adding or moving one means renumbering the cells there and adjusting the
// row size of 42.
QStringList TitresExportStages()
{
    static const char *const titres[] = {"Nom de l'élève",
                                         "Prénom de l'élève",
                                         "Classe",
                                         "Nom de l'entreprise",
                                         "Adresse de l'entreprise",
                                         "Téléphone de l'entreprise",
                                         "Gsm de l'entreprise",
                                         "Fax de l'entreprise",
                                         "Mail de l'entreprise",
                                         "N° BCE de l'entreprise",
                                         "N° ONSS de l'entreprise",
                                         "N° de commmission de l'entreprise",
                                         "Code NACE de l'entreprise",
                                         "Compte Bancaire de l'entreprise",
                                         "Compagnie d'assurance de l'entreprise",
                                         "N° de police assurance de l'entreprise",
                                         "L'entreprise représenté par",
                                         "Fonction du représentant",
                                         "Nom du tuteur",
                                         "Fonction du tuteur",
                                         "Téléphone du tuteur",
                                         "Mail du tuteur",
                                         "Secteur d'activité",
                                         "Adresse de l'élève",
                                         "Localité de l'élève",
                                         "Date de naissance de l'élève",
                                         "Lieu de naissance de l'élève",
                                         "Nationalité de l'élève",
                                         "Nom du représentant de l'élève",
                                         "Prénom du représentant de l'élève",
                                         "Qualité du représentant de l'élève",
                                         "Adresse du représentant de l'élève",
                                         "Localité du représentant de l'élève",
                                         "Maitre de stage",
                                         "Durée du contrat",
                                         "Date de début du contrat",
                                         "Date de fin du contrat",
                                         "Durée essai",
                                         "Durée Hebdomadaire de formation",
                                         "Durée Hebdomadaire dans l'entreprise",
                                         "indemnité",
                                         "Indemnité à partir de"};
    QStringList r;
    // The array holds plain char texts, so they are decoded as UTF-8 to keep the accents.
    for (const char *t : titres)
        r << QString::fromUtf8(t);
    return r;
}

QList<QVariantList> LignesExportStages(TEcole &ecole, const QList<TLignePlanning> &planning,
                                       TDateTime aujourdhui)
{
    QList<const TLignePlanning *> lignes;
    RecapPlanningEleves(planning, lignes);
    // A pupil with several internships has several lines, but his list is to be loaded and
    // released only once, hence this list without duplicates.
    QList<TEleve *> eleves;
    for (const TLignePlanning *l : lignes)
        if (!eleves.contains(l->Eleve))
            eleves << l->Eleve;
    // Must come before the loop, where RecapStage asks each pupil for his internships.
    TStages::Precharge(eleves);
    QList<QVariantList> rangees;
    for (const TLignePlanning *l : lignes) {
        TEleve &eleve = *l->Eleve;
        // The 42 cells start as null values, and those not assigned below remain empty in the
        // workbook.
        QVariantList r(42);
        r[0] = eleve.GetNomMajuscule();
        r[1] = eleve.PRENOM;
        r[2] = eleve.Classe ? eleve.Classe->GetLibelle() : QString();
        const tAdresseEleve adresse = eleve.GetAdresse();
        const tInfoEleve info = eleve.GetInfo();
        const QString rueEleve = QString(adresse.ADRESSE + QLatin1Char(' ') + adresse.NUMERO);
        const QString localiteEleve = QString(adresse.CODE_POSTAL + QLatin1Char(' ') + adresse.LOCALITE);
        r[23] = rueEleve;
        r[24] = localiteEleve;
        r[25] = RecapDate(eleve.NAISSANCE_DATE);
        r[26] = info.LIEU_NAISSANCE;
        r[27] = info.CODE_NATIONALITE;
        // The representative is given only for a pupil who is still a minor on `aujourdhui`, and
        // is shown at the pupil's own address. For an adult, cells 28 to 32 stay null.
        if (!IsAdult(eleve.NAISSANCE_DATE, aujourdhui)) {
            r[28] = adresse.NOM_RESP;
            r[29] = adresse.PRENOM_RESP;
            r[30] = adresse.QUALITE_RESP;
            r[31] = rueEleve;
            r[32] = localiteEleve;
        }
        // When the internship cannot be found the row is still exported, with the pupil's cells
        // alone. Employer, representative, tutor and sector can each be missing too, so each is
        // tested before its cells are filled.
        if (const TStage *s = RecapStage(eleve, l->StageId)) {
            if (const TEmployeur *e = s->Employeur) {
                r[3] = e->NOM;
                // Unlike in the planning, the address stays on one line: "Rue Haute 5 4000 Liège".
                r[4] = QString(e->RUE + QLatin1Char(' ') + e->NUMERO + QLatin1Char(' ') + e->CODE_POSTAL +
                               QLatin1Char(' ') + e->LOCALITE);
                r[5] = e->TELEPHONE;
                r[6] = e->GSM;
                r[7] = e->FAX;
                r[8] = e->MAIL;
                r[9] = e->TVA;
                r[10] = e->ONSS;
                r[11] = e->COMMISION_PARIT;
                r[12] = e->CODE_NACE;
                r[13] = e->COMPTE_BANCAIRE;
                r[14] = e->NOM_ASSURANCE;
                r[15] = e->NUM_POLICE;
            }
            if (const TResponsableEmployeur *p = s->Representant) {
                r[16] = p->NOM;
                r[17] = p->FONCTION;
            }
            if (const TResponsableEmployeur *t = s->Tuteur) {
                r[18] = t->NOM;
                r[19] = t->FONCTION;
                r[20] = RecapTelephone(*t);
                r[21] = t->MAIL;
            }
            if (s->Secteur)
                r[22] = s->Secteur->LIBELLE;
            r[33] = RecapMaitre(ecole, s->PROF_ID);
            r[34] = s->DUREE;
            r[35] = RecapDate(s->DATE_DEBUT);
            r[36] = RecapDate(s->DATE_FIN);
            r[37] = s->PERIODE_ESSAI_M;
            r[38] = s->NB_HEURE_FORMATION;
            r[39] = s->NB_HEURE_ENTREPRISE;
            r[40] = s->SALAIRE_MENSUEL;
            r[41] = RecapDate(s->PREMIER_PAIEMENT);
        }
        rangees << r;
    }
    // Released only after the last row, because two lines of one pupil use the same list. The rows
    // hold values and not pointers to internships, so they stay usable.
    for (TEleve *e : eleves)
        e->ReleaseStages();
    return rangees;
}

bool EcritClasseurStages(const QString &chemin, const QList<QVariantList> &lignes, QString &erreur)
{
    // libxlsxwriter writes by name: a draft beside the target, copied whole
    // into it, so a failure never leaves half a workbook under its name.
    QTemporaryFile brouillon(chemin + QStringLiteral(".XXXXXX"));
    // Opening is what creates the file and replaces XXXXXX with a unique ending. The folder must
    // already exist.
    if (!brouillon.open()) {
        erreur = QStringLiteral("Le classeur « %1 » ne peut pas être créé : %2")
                     .arg(chemin, brouillon.errorString());
        return false;
    }
    // Closing lets the library open the file by its name; the file itself remains until
    // `brouillon` is destroyed, which removes it on every way out.
    brouillon.close();
    const QByteArray nom = QFile::encodeName(brouillon.fileName());
    lxw_workbook *classeur = workbook_new(nom.constData());
    if (!classeur) {
        erreur = QStringLiteral("Le classeur « %1 » ne peut pas être créé.").arg(chemin);
        return false;
    }
    // With a null name the library chooses the default one, Sheet1.
    lxw_worksheet *feuille = workbook_add_worksheet(classeur, nullptr);
    lxw_format *texte = workbook_add_format(classeur);
    // Built-in format 49 is "@"; the string "@" would become a custom one.
    format_set_num_format_index(texte, 49);
    // The format is set on all columns, so cells that are never written are text as well.
    // LXW_COL_MAX is a count, hence the minus one for the last index.
    worksheet_set_column(feuille, 0, LXW_COL_MAX - 1, LXW_DEF_COL_WIDTH, texte);
    lxw_error e = LXW_NO_ERROR;
    // Remembers the first failure in `e` and turns the later calls into no-ops, so the loops below
    // need no test.
    auto ecrit = [&](int ligne, int colonne, const QVariant &valeur) {
        if (e != LXW_NO_ERROR || valeur.isNull())
            return;
        const auto rangee = lxw_row_t(ligne);
        const auto col = lxw_col_t(colonne);
        switch (valeur.typeId()) {
        // Numbers are stored as real numbers with no format of their own, which leaves them the
        // one of their column.
        case QMetaType::Int:
        case QMetaType::Double:
            e = worksheet_write_number(feuille, rangee, col, valeur.toDouble(), nullptr);
            break;
        default:
            if (!valeur.toString().isEmpty())
                e = worksheet_write_string(feuille, rangee, col, valeur.toString().toUtf8().constData(),
                                           texte);
        }
    };
    const QStringList titres = TitresExportStages();
    for (int c = 0; c < titres.size(); ++c)
        ecrit(0, c, titres[c]);
    // Row 0 holds the headings, so data row 0 goes to sheet row 1.
    for (int r = 0; r < lignes.size(); ++r)
        for (int c = 0; c < lignes[r].size(); ++c)
            ecrit(r + 1, c, lignes[r][c]);
    // Called even after a failed cell, because closing is also what frees the workbook.
    // `classeur`, `feuille` and `texte` are unusable from here on.
    const lxw_error fin = workbook_close(classeur);
    // An error met while filling the cells comes first; the result of closing counts only when
    // there was none.
    if (e == LXW_NO_ERROR)
        e = fin;
    if (e != LXW_NO_ERROR) {
        erreur = QStringLiteral("Le classeur « %1 » n'a pas pu être écrit : %2")
                     .arg(chemin, QString::fromUtf8(lxw_strerror(e)));
        return false;
    }
    QFile source(brouillon.fileName());
    // QSaveFile writes to a temporary file and takes the target's name only at commit, so an
    // earlier return leaves an existing target untouched.
    QSaveFile cible(chemin);
    if (!source.open(QIODevice::ReadOnly) || !cible.open(QIODevice::WriteOnly)) {
        erreur =
            QStringLiteral("Le classeur « %1 » ne peut pas être créé : %2").arg(chemin, cible.errorString());
        return false;
    }
    cible.write(source.readAll());
    // A failed write is remembered by QSaveFile and makes commit return false, which is why the
    // write above is not tested separately.
    if (!cible.commit()) {
        erreur =
            QStringLiteral("Le classeur « %1 » n'a pas pu être écrit : %2").arg(chemin, cible.errorString());
        return false;
    }
    // Done after the commit, since the file does not exist under this name before it. Only the
    // owner may read and write it.
    QFile::setPermissions(chemin, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

bool ExporteStagesExcel(TEcole &ecole, const QList<TLignePlanning> &planning, TDateTime aujourdhui,
                        QString &chemin, QString &erreur)
{
    // The user's own folder: the rows hold family data.
    const QString dossier = GetAppDataFolder() + QStringLiteral("/Exportations");
    // Does nothing when the folder is already there. If it cannot be made, the failure shows up in
    // EcritClasseurStages, which cannot create its draft.
    QDir().mkpath(dossier);
    // A folder also needs the execute right, without which its owner could not enter it on Unix
    // systems.
    QFile::setPermissions(dossier, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The time goes down to milliseconds so that exports made in a row get different names:
    // 09:15:02.042 ends in "091502-042". The path is set before writing, so the caller has it even
    // on failure.
    chemin = dossier + QStringLiteral("/Stages-") +
             QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz")) +
             QStringLiteral(".xlsx");
    if (!EcritClasseurStages(chemin, LignesExportStages(ecole, planning, aujourdhui), erreur))
        return false;
    // Failing to open the workbook is not a failed export: the file is stored, so the user is told
    // where and the result stays true.
    if (!OuvreFichier(chemin))
        ShowInfo(QStringLiteral(
                     "Aucune application n'a pu ouvrir le classeur.\r\nIl a été enregistré sous :\r\n%1")
                     .arg(QDir::toNativeSeparators(chemin)));
    return true;
}
