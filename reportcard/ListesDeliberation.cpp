/*
 * Builds the lists printed around class deliberations as trees of nodes carrying named fields,
 * together with the template that prints them. Each list starts from a named template, is refused
 * with a message if no class is given, then gathers its nodes class by class and ends with the
 * school's variables. Most lists go through one shared walk that filters the pupils and lets their
 * cards be released; the official register walks by itself because it may keep pupils who have
 * left. Result codes are turned into labels, legends and honours groups by fixed tables, and the
 * group keys also decide the printing order.
 */
#include "reportcard/ListesDeliberation.h"

#include "core/GlobalRecords.h"
#include "core/base/Collation.h"
#include "documents/ReportFields.h"
#include "internships/Class_Diplomes.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/EvalNumbers.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "reportcard/BulletinDocuments.h"
#include "reportcard/DecisionsFinAnnee.h"

#include <QSet>

#include <algorithm>
#include <utility>

namespace {

const QString kCrLfListe = QStringLiteral("\r\n");

QString AnneeScolaireListe(const TContexteListes &c)
{
    // The school year is named by its first calendar year: 2025 gives "2025-2026".
    const int annee = c.Ecole->AnneeScolaire;
    return QString::number(annee) + QLatin1Char('-') + QString::number(annee + 1);
}

void VariablesEcoleListe(TListeDeliberation &liste, const TContexteListes &c)
{
    // RegistreOfficiel does not come through here: it sets these two itself along with the
    // locality.
    liste.Pose(QStringLiteral("NomEcole"), GlobalParams.NOM_OFFIC);
    liste.Pose(QStringLiteral("AnneeScolaire"), AnneeScolaireListe(c));
}

TListeDeliberation NouvelleListe(const QString &modele, const QString &titre)
{
    TListeDeliberation l;
    l.Modele = modele;
    l.Titre = titre;
    // The template is fetched at once under the same name, so a list that is refused later still
    // carries it.
    l.Gabarit = TFrmBulletinDocument::Modele(modele);
    return l;
}

// The card without raising: null when the pupil has none or it cannot be read.
TBulletinEleve *BulletinListe(TEleve &eleve)
{
    try {
        return eleve.GetBulletin();
    } catch (const std::exception &) {
        return nullptr;
    }
}

TBulletinElevePeriode *PremierePeriodeListe(TBulletinEleve *bulletin)
{
    // Accepts null, so it can be chained on BulletinListe: no card, no periods and an empty list
    // of periods all give null.
    TBulletinElevePeriodes *periodes = bulletin ? bulletin->GetPeriodes() : nullptr;
    return periodes && periodes->Count() > 0 ? periodes->GetItem(0) : nullptr;
}

QString LibelleOfficielListe(const TBulletinEleveMatiere &ligne)
{
    // The official label needs the class subject, its subject and a text that is not empty; if one
    // is missing, the line's own label is used.
    const TMatiereClasse *mc = ligne.GetMatiereClasse();
    if (mc && mc->Matiere && !mc->Matiere->LIBELLE_OFFICIEL.isEmpty())
        return mc->Matiere->LIBELLE_OFFICIEL;
    return ligne.GetLibelleMatiere();
}

QString SexeListe(const TEleve &eleve)
{
    // One letter, as ResultLabelShort expects; an empty field gives an empty text, for which that
    // function returns no label.
    return eleve.GetInfo().SEXE_TYPE.left(1);
}

// The pupils a list considers: for each class in order, its pupils in the
// class's order that have not left and are selected. Cards are released
// after each pupil, the displayed one's excepted. `carteLue`, when given,
// tells the pupils whose card the action reads: they are read ahead, across
// classes. `classeFinie`, when given, follows each class's pupils.
void PourElevesListe(const TContexteListes &c, const QList<TClasse *> &classes, const QList<TEleve *> &eleves,
                     const std::function<bool(TEleve &)> &carteLue,
                     const std::function<void(TClasse &, TEleve &)> &action,
                     const std::function<void(TClasse &)> &classeFinie = {})
{
    // Pupils are matched by address, so `eleves` must hold the same objects as the classes. Its
    // order has no effect: the classes give the order.
    const QSet<const TEleve *> choisis(eleves.cbegin(), eleves.cend());
    // The walk is first laid out flat, one step a pupil and a closing step a class, so that
    // reading ahead can run over class boundaries.
    QList<TPasListe> pas;
    for (TClasse *classe : classes) {
        if (!classe)
            continue;
        for (int i = 0; i < classe->NbEleves(); ++i) {
            TEleve *e = classe->GetEleve(i);
            if (!e || e->FlgSortie || !choisis.contains(e))
                continue;
            // An empty `carteLue` counts as false. The predicate is called while the steps are
            // laid out, before any action has run, so it must not depend on what the actions do.
            pas.append({classe, e, carteLue && carteLue(*e)});
        }
        // A null pupil marks the end of a class, even one with no pupil kept. Class A with two
        // pupils and B with none give A/first, A/second, A/end, B/end.
        pas.append({classe, nullptr, false});
    }
    ParcoursListe(c, pas, [&](const TPasListe &p) {
        if (p.eleve)
            action(*p.classe, *p.eleve);
        else if (classeFinie)
            classeFinie(*p.classe);
    });
}

void PourElevesListe(const TContexteListes &c, const QList<TClasse *> &classes, const QList<TEleve *> &eleves,
                     const std::function<void(TClasse &, TEleve &)> &action)
{
    // Without a predicate no card is announced for reading ahead; an action may still ask for one
    // itself.
    PourElevesListe(c, classes, eleves, {}, action);
}

bool ToutesCartesListe(TEleve &)
{
    return true;
}

void TriePalmares(QList<TNoeudDocument> &noeuds)
{
    // Siblings are sorted by Texte, which is a key or an upper-case name and not necessarily what
    // is printed. Pupils of the same name keep the order in which they were added.
    std::stable_sort(noeuds.begin(), noeuds.end(), [](const TNoeudDocument &a, const TNoeudDocument &b) {
        return AvantPalmares(a.Texte, b.Texte);
    });
    // The children are sorted level by level, so one call on the top list orders classes, groups
    // and pupils.
    for (TNoeudDocument &n : noeuds)
        TriePalmares(n.Enfants);
}

QString ListeEchecTitre()
{
    return QStringLiteral("Liste des élèves en échec annuel");
}

TListeDeliberation ListeEchec(const TContexteListes &c, const QList<TClasse *> &classes,
                              const QList<TEleve *> &eleves, bool septante)
{
    TListeDeliberation liste = NouvelleListe(septante ? QStringLiteral("ListeEleveEchec70PourcentHeure")
                                                      : QStringLiteral("ListeEleveEchecAnnuel"),
                                             ListeEchecTitre());
    if (classes.isEmpty()) {
        liste.Refuse(TBoiteListe::Avertissement, MessageSelectionClasses);
        return liste;
    }
    // Counts the pupils who are walked, whereas the total shown is the whole selection; the two
    // differ as soon as one is left out.
    int position = 0;
    PourElevesListe(c, classes, eleves, ToutesCartesListe, [&](TClasse &classe, TEleve &e) {
        if (c.Progression)
            c.Progression(++position, int(eleves.size()), e.GetNomPrenom());
        TBulletinEleve *b = BulletinListe(e);
        // A pupil without a readable card is left out of the list but has already been counted in
        // the progress.
        if (!b)
            return;
        // 49.94 enters the first list. 49.95 does not, and enters the second only if
        // IsEchec70PourcentHeures() agrees, so a pupil may be in neither list.
        const float p = b->GetPourcentageAnnuel();
        // 49.95 prints as 50: the second list starts where the first ends.
        const bool garde = septante ? p >= 49.95F && b->IsEchec70PourcentHeures() : p < 49.95F;
        if (!garde)
            return;
        TNoeudDocument n(e.NOM.toUpper());
        n.Pose(QStringLiteral("Nom"), e.GetNomPrenom());
        n.Pose(QStringLiteral("NomClasse"), classe.GetLibelle());
        n.Pose(QStringLiteral("Pourcentage"), TextePourcentage(p));
        n.Pose(QStringLiteral("TotEchec"), QString::number(b->GetNbEchecs()));
        liste.Noeuds.append(n);
    });
    // The progress window closes at the last position, which pupils left
    // out of the walk would never reach.
    if (c.Progression && position < eleves.size())
        c.Progression(int(eleves.size()), int(eleves.size()), QString());
    VariablesEcoleListe(liste, c);
    // Tested after the walk, since classes may well be given and yet no pupil meet the condition.
    if (liste.Noeuds.isEmpty())
        liste.Refuse(TBoiteListe::Message, MessageAucunEleve);
    return liste;
}

// The remark of the condensed list for a pupil.
QString CommuCondensee(const TContexteListes &c, TEleve &e, const tEtudeEleve &etude)
{
    const int code = etude.TYPE_RESULTAT;
    // The remark starts with a space, so a code without a remark gives " " and not an empty field.
    QString commu = QStringLiteral(" ");
    // Codes 3 and 30 list subjects unless NO_AJOURNE is set; in that case they match no other
    // branch and the remark stays blank.
    if ((code == 3 || code == 30) && !GlobalParams.NO_AJOURNE) {
        QStringList matieres;
        if (TBulletinElevePeriode *p = PremierePeriodeListe(BulletinListe(e))) {
            // Two passes put the AJOURNE subjects before the DIFFERE ones, whatever their order on
            // the card. One of each gives " Maths,Latin (différé)"; a subject with both flags is
            // named in both passes.
            for (int i = 0; i < p->GetMatieres()->Count(); ++i)
                if (p->GetMatieres()->GetItem(i)->AJOURNE)
                    matieres << p->GetMatieres()->GetItem(i)->GetLibelleMatiere();
            for (int i = 0; i < p->GetMatieres()->Count(); ++i)
                if (p->GetMatieres()->GetItem(i)->DIFFERE)
                    matieres << p->GetMatieres()->GetItem(i)->GetLibelleMatiere() +
                                    QStringLiteral(" (différé)");
        }
        commu += matieres.join(QLatin1Char(','));
    } else if (code == 10) {
        commu += QStringLiteral("Autorisé en  ") + TexteFormesSections(etude.FORME_SECTION_AUTORISE);
    } else if (code == 2) {
        // Before school year 2016 the restrictions are taken as the text stored with the pupil's
        // studies; from 2016 on TexteRestrictions builds them.
        commu += QStringLiteral("Sauf en ") +
                 (c.Ecole->AnneeScolaire < 2016 ? etude.RESTRICTIONS : TexteRestrictions(etude, false));
    }
    return commu;
}

} // namespace

// ------------------------------------------------------------ records

void TListeDeliberation::Refuse(TBoiteListe boite, const QString &texte)
{
    // The nodes are dropped so that a refused list has nothing to print; the template, the title
    // and the variables already set stay.
    Boite = boite;
    Texte = texte;
    Noeuds.clear();
}

// ------------------------------------------------------------ tables

QString LevelLabel(int niveau)
{
    // The first year takes "re" and the others "e": 3 gives "3e année", while 0 and 8 give an
    // empty text.
    if (niveau == 1)
        return QStringLiteral("1re année");
    if (niveau >= 2 && niveau <= 7)
        return QString::number(niveau) + QStringLiteral("e année");
    return QString();
}

QString TypeAbbreviation(int typeEnseignement)
{
    // Indexed by type minus one, so the order is part of the data: 3 gives "TQ" and 5 "CEFA". The
    // bound tested below must follow the length of the table.
    static const char *const abreviations[] = {"G",       "P",      "TQ",    "TTR",          "CEFA",
                                               "Commune", "Compl.", "Diff.", "Diff. Compl.", "maternelle",
                                               "primaire"};
    if (typeEnseignement < 1 || typeEnseignement > 11)
        return QString();
    return QString::fromUtf8(abreviations[typeEnseignement - 1]);
}

QString PalmaresTypeLabel(int typeEnseignement)
{
    // Shorter than the table of abbreviations: types 6 to 11 have an abbreviation but no label
    // here, and callers must expect an empty text for them.
    static const char *const libelles[] = {"ENSEIGNEMENT GENERAL", "ENSEIGNEMENT PROFESSIONNEL",
                                           "ENSEIGNEMENT TECHNIQUE", "enseignement général de transition",
                                           "ENSEIGNEMENT EN ALTERNANCE"};
    if (typeEnseignement < 1 || typeEnseignement > 5)
        return QString();
    return QString::fromUtf8(libelles[typeEnseignement - 1]);
}

namespace {

struct TResultatCondense
{
    const char *abreviation;
    const char *legende;
};

// The position is the code minus one: code 1 is "AOA", code 4 "AOC". A row added in the middle
// would shift the meaning of the codes after it. Codes 23 and 30 carry the same texts.
const TResultatCondense kResultatsCondenses[30] = {
    {"AOA", "Admis(e)"},
    {"AOB", "Admis(e) avec restriction"},
    {"AJO", "Ajourné(e)  "},
    {"AOC", "Refusé(e)"},
    {"2C", "Passage en 2e année commune"},
    {"1S", "Orienté(e) en 1re année compl."},
    {"2S", "Orienté(e) en 2e année compl."},
    {"1C", "Admis en 1re année commune"},
    {"2DIF", "Admis en 2e année différenciée"},
    {"3FS", "Passage en 3e année FS"},
    {"CE1D", "Réussite du 1er degré"},
    {"2DIFC", "Passage en 2e année différenciée complémentaire"},
    {"C3D", "Orientation vers la C3D"},
    {"2CPIA", "Passage en 2e commune + PIA"},
    {"3SDO", "Orientation vers la 3e SDO"},
    {"CEFA", "Orienté(e) vers l'alternance"},
    {"CEB", "Obtient le CEB"},
    {"3TQ/P", "Orienté(e) vers une 3e TQ ou 3e P"},
    {"3SD/P", "Orienté(e) vers une 3e SDO ou 3e P"},
    {"A.I.E.O", "Attest. réinsert. ens. ordinaire"},
    {"A.I.E.S.", "Attest. réinsert. ens. spécialisé"},
    {"Attest. freq.", "Attestation de fréquentation"},
    {"Eprv", "Epreuve de remise à niveau"},
    {"ARéo", "Réorientation"},
    {"C2D", "Orientation vers la C2D"},
    {"Rap. compét.", "Rapport de compétence"},
    {"DFPC", "Orientation vers le DFPC"},
    {"6e", "Progression normale"},
    {"Der.5e", "Dérog. pour recommencer une 5e"},
    {"Eprv", "Epreuve de remise à niveau"},
};

struct TResultatCourt
{
    const char *masculin;
    const char *feminin; // null: the same
};

// Indexed like kResultatsCondenses, and to be kept in step with it: the same 30 codes in the same
// order.
const TResultatCourt kResultatsCourts[30] = {
    {"Admis", "Admise"},
    {"AOB", nullptr},
    {"Ajourné", "Ajournée"},
    {"Refusé", "Refusée"},
    {"Admis en 2C", "Admise en 2C"},
    {"Orienté 1re Compl.", "Orientée 1re Compl."},
    {"Orienté 2e Suppl.", "Orientée 2e Suppl."},
    {"Admis en 1re Commune      ", "Admise en 1re année commune"},
    {"Admis en 2e différenciée", "Admise en 2e année différenciée"},
    {"Admis en 3e année FS", "Admise en 3e année FS"},
    {"Réussite du 1er degré", nullptr},
    {"Orienté en 2e différenciée compl.", "Orientée en 2e différenciée compl."},
    {"Orienté vers la C3D", nullptr},
    {"Admis en 2C avec PIA", "Admise en 2C avec PIA"},
    {"Orienté vers la 3e SDO", "Orientée vers la 3e SDO"},
    {"Orienté vers l'alternance", "Orientée vers l'alternance"},
    {"Obtient le CEB", nullptr},
    {"Orienté vers une 3e TQ ou P", "Orientée vers une 3e TQ ou P"},
    {"Orienté vers une 3e SDO ou P", "Orientée vers une 3e SDO ou P"},
    {"Attest. réinsert. ens. ordinaire", nullptr},
    {"Attest. réinsert. ens. spécialisé", nullptr},
    {"Attestation de fréquentation", nullptr},
    {"Epreuve de remise à niveau", nullptr},
    {"ARéO", nullptr},
    {"Orienté vers la C2D", "Orientée vers la C2D"},
    {"Rapport de compétence", nullptr},
    {"Orienté vers le DFPC", "Orientée vers le DFPC"},
    {"Progression normale", nullptr},
    {"Dérog. 5e année", nullptr},
    {"Epreuve de remise à niveau", nullptr},
};

// The keys identify a group and place it among its siblings, while the titles are what is printed.
// Each comes in two forms, for the list by class and for the list by year.
struct TGroupePalmares
{
    int code;
    const char *cleClasse;
    const char *cleNiveau;
    const char *titreClasse;
    const char *titreNiveau; // null: the same
};

// The rows are found by code, not by position. As TriePalmares sorts on the keys, their leading
// characters set the order: "1Aréussi" comes before "7Aajourne", which comes before "9Arefuse".
// Codes 12, 17 and 30 have no row, so a pupil with one of them is left out of both honours lists.
const TGroupePalmares kGroupesPalmares[] = {
    {1, "1Aréussi", "1Aréussi", "Sont admis(es)", nullptr},
    {2, "1Aréussi", "1Aréussi", "Sont admis(es)", nullptr},
    {3, "7Aajourne", "7Aajourne", "Sont ajourné(es)", nullptr},
    {4, "9Arefuse", "9Arefuse", "Sont refusé(es)", nullptr},
    {5, "2Aadmis", "2Aadmis", "Passage en 2e année commune", nullptr},
    {6, "6AOrient1S", "6AOrient1S", "Sont orientés vers la 1re année complémentaire", nullptr},
    {7, "4ACOrient2S", "4ACOrient2S", "Sont orientés vers la 2e année complémentaire",
     "Sont orientés vers la 2e année supplémentaire"},
    {8, "3A1Admis1C", "3A1Admis1C", "Sont admis(es) en 1re année commune", nullptr},
    {9, "5AAdmis2D", "5AAdmis2D", "Sont admis(es) en 2e année différenciée", nullptr},
    {10, "8A3FS", "8A3FS",
     "Sont admis(es) en 3e année dans les formes et sections définie par le conseil de classe",
     "Sont orientés en 3e année dans les formes et sections"},
    {11, "1ACE1D", "1ACE1D", "Réussis(sent) le 1er degré", nullptr},
    {13, "2AC3D", "2C3D", "Sont orientés vers une C3D", nullptr},
    {14, "2Aadmis2CPIA", "2Aadmis2CPIA", "Passage en 2e année commune avec PIA", nullptr},
    {15, "3Dadmis3SDO", "3Dadmis3SDO", "Sont orientés vers la 3e SDO", nullptr},
    {16, "2DadmisCEFA", "2DadmisCEFA", "Sont orientés vers l'alternance", nullptr},
    {18, "4Eadmis3TQP", "4Eadmis3TQP", "Sont orientés vers la 3e TQ ou la 3e P", nullptr},
    {19, "5Fadmis3SDOP", "5Fadmis3SDOP", "Sont orientés vers la 3e SDO ou la 3e P", nullptr},
    {20, "1ReinsertionOrdinaire", "1ReinsertionOrdinaire",
     "Obtiennent une attestation de réinsertion dans l'enseignement secondaire ordinaire", nullptr},
    {21, "2ReinsertionSpecial", "2ReinsertionSpecial",
     "Obtiennent une attestation de réinsertion dans l'enseignement secondaire spécialisé", nullptr},
    {22, "3AttestationFrequentation", "3AttestationFrequentation",
     "Obtiennent une attestation de fréquentation", nullptr},
    {23, "2Epreuve", "2Epreuve", "Obtiennent une épreuve de remise à niveau", nullptr},
    {24, "3AReO", "3AReO", "Sont réorientés", nullptr},
    {25, "4C2D", "4C2D", "Sont orientés vers la C2D", nullptr},
    {26, "RapportCompet", "9Rapport", "Obtiennent un rRapport de compétences",
     "Obtiennent un rapport de compétences"},
    {27, "DFPC", "9DFPC", "Sont orientés vers le dispositif de fin de parcours complémentaire", nullptr},
    {28, "1ProgressionNormale", "1ProgNorm", "Sont en progression normale dans leurs apprentissages",
     nullptr},
    {29, "2Derogation5e", "2Derogation5e", "Sont en dérogation pour recommencer une 5e année", nullptr},
};

// The 26 groups of a class or a year, created empty (codes 1 and 2 share one).
QList<TNoeudDocument> GroupesVidesPalmares(bool parNiveau)
{
    QList<TNoeudDocument> groupes;
    for (const TGroupePalmares &g : kGroupesPalmares) {
        // Code 2 has the key of code 1; a second group under that key would never be found by the
        // search, which stops at the first.
        if (g.code == 2)
            continue;
        groupes.append(TNoeudDocument(QString::fromUtf8(parNiveau ? g.cleNiveau : g.cleClasse)));
    }
    return groupes;
}

// The pointer leads into the list itself, so it holds only until groups are added to or removed
// from that list.
TNoeudDocument *GroupePalmaresDe(QList<TNoeudDocument> &groupes, const QString &cle)
{
    for (TNoeudDocument &g : groupes)
        if (g.Texte == cle)
            return &g;
    return nullptr;
}

void RetireGroupesVides(QList<TNoeudDocument> &groupes)
{
    // To be called once the pupils are placed: before that, each group is still empty and would
    // go.
    groupes.erase(std::remove_if(groupes.begin(), groupes.end(),
                                 [](const TNoeudDocument &g) { return g.Enfants.isEmpty(); }),
                  groupes.end());
}

QString OrdinalAnneePalmares(int niveau)
{
    // Written without accents because MajusculesAZ leaves accented letters alone: "premiere"
    // becomes "PREMIERE".
    static const char *const ordinaux[] = {"premiere",  "deuxieme", "troisieme", "quatrieme",
                                           "cinquieme", "sixieme",  "septieme"};
    return niveau >= 1 && niveau <= 7 ? QString::fromLatin1(ordinaux[niveau - 1]) : QString();
}

QString TypeEnseignementPalmares(const TClasse &classe)
{
    const QString type = PalmaresTypeLabel(classe.TypeEnseignement);
    // A type without a label gives one space. This text stands for levels 3 to 7; levels 1 and 2
    // replace it below, as does the code DASPA at level 0.
    QString texte = type.isEmpty() ? QStringLiteral(" ") : MajusculesAZ(type);
    const QString &code = classe.ClasseCode;
    // In the first two levels the class code decides, not the type of teaching: at level 1,
    // "G11AD" and "1 D1 1D" are differentiated and any other code is common.
    if (classe.Niveau == 1)
        texte = code == QLatin1String("G11AD") || code == QLatin1String("1 D1 1D")
                    ? QStringLiteral("1er DEGRÉ DIFFÉRENCIÉ")
                    : QStringLiteral("1er DEGRÉ COMMUN");
    else if (classe.Niveau == 2)
        texte = code == QLatin1String("P12") || code == QLatin1String("1 D1 2D")
                    ? QStringLiteral("1er DEGRÉ DIFFÉRENCIÉ")
                    : QStringLiteral("1er DEGRÉ COMMUN");
    else if (classe.Niveau == 0 && code == QLatin1String("DASPA"))
        texte = QStringLiteral("CLASSES PASSERELLES");
    return texte;
}

QString AnneeEtudePalmares(const TClasse &classe)
{
    // The general form: level 3 gives "TROISIEME ANNÉE". A level outside 1 to 7 has no ordinal and
    // leaves " ANNÉE".
    QString texte = MajusculesAZ(OrdinalAnneePalmares(classe.Niveau) + QStringLiteral(" ANNÉE"));
    const QString &code = classe.ClasseCode;
    if (classe.Niveau == 1 || classe.Niveau == 2) {
        // Each year may be known under two class codes, `a` or `b`, and a null `b` means there is
        // one alone. The first match wins; a code that is not listed keeps the general form, such
        // as "DEUXIEME ANNÉE".
        const struct
        {
            const char *a;
            const char *b;
            const char *texte;
        } regles[] = {
            {"G11OB", "1 D1 1C", "1re ANNÉE COMMUNE"},      {"G11OC", nullptr, "1re ANNÉE COMPLÉMENTAIRE"},
            {"G12", "1 D1 2C", "2e ANNÉE COMMUNE"},         {"G13", "1 D1 2S", "2e ANNÉE COMPLÉMENTAIRE"},
            {"G11AD", "1 D1 1D", "1re ANNÉE DIFFÉRENCIÉE"}, {"P12", "1 D1 2D", "2e ANNÉE DIFFÉRENCIÉE"}};
        for (const auto &r : regles)
            if (code == QLatin1String(r.a) || (r.b && code == QLatin1String(r.b))) {
                texte = QString::fromUtf8(r.texte);
                break;
            }
    }
    // Comes last so that it blanks the text whatever the level of the class.
    if (code == QLatin1String("DASPA"))
        texte = QStringLiteral(" ");
    return texte;
}

} // namespace

QString ResultAbbreviation(int code)
{
    // The bounds are those of the table. Code 0 gives an empty text, not the first row.
    return code >= 1 && code <= 30 ? QString::fromUtf8(kResultatsCondenses[code - 1].abreviation) : QString();
}

QString ResultLegend(int code)
{
    return code >= 1 && code <= 30 ? QString::fromUtf8(kResultatsCondenses[code - 1].legende) : QString();
}

QString ResultLabelShort(int code, const QString &sexe)
{
    // Tested before the table is reached, as the code is used directly as an index.
    if (code < 1 || code > 30)
        return QString();
    const TResultatCourt &r = kResultatsCourts[code - 1];
    // Both "M" and "G" stand for a boy. Code 3 gives "Ajourné" for them and "Ajournée" for "F";
    // any other letter gives an empty text.
    if (sexe == QLatin1String("M") || sexe == QLatin1String("G"))
        return QString::fromUtf8(r.masculin);
    // Falls back on the masculine text where the row has no feminine one: code 2 gives "AOB" for
    // both.
    if (sexe == QLatin1String("F"))
        return QString::fromUtf8(r.feminin ? r.feminin : r.masculin);
    return QString();
}

bool GroupePalmares(int code, bool parNiveau, QString &cle, QString &titre)
{
    // `cle` and `titre` are written only on success. Code 7 has one key but two titles:
    // "complémentaire" by class, "supplémentaire" by year.
    for (const TGroupePalmares &g : kGroupesPalmares)
        if (g.code == code) {
            cle = QString::fromUtf8(parNiveau ? g.cleNiveau : g.cleClasse);
            titre = QString::fromUtf8(parNiveau && g.titreNiveau ? g.titreNiveau : g.titreClasse);
            return true;
        }
    return false;
}

QString MajusculesAZ(const QString &texte)
{
    QString r = texte;
    // Only a to z change, so "année" becomes "ANNéE"; a text that needs accented capitals must
    // already contain them.
    for (QChar &ch : r)
        if (ch >= QLatin1Char('a') && ch <= QLatin1Char('z'))
            ch = QChar(ch.unicode() - 'a' + 'A');
    return r;
}

QString TextePourcentage(double pourcentage)
{
    // Three significant digits, not three decimals: 49.95 gives "50%".
    return EvalNumbers::FormatGeneral(pourcentage, 3) + QLatin1Char('%');
}

QString ClasseCourte(const TClasse &classe)
{
    // Level 3, type 3, subclass "A" gives "3TQ A"; level 1 with code G11OC, type 1, subclass "B"
    // gives "1BIS B". Types 0 and 1 add nothing.
    QString texte = QString::number(classe.Niveau);
    if (classe.ClasseCode == QLatin1String("G11OC") || classe.ClasseCode == QLatin1String("G13"))
        texte += QStringLiteral("BIS");
    if (classe.TypeEnseignement != 0 && classe.TypeEnseignement != 1)
        texte += TypeAbbreviation(classe.TypeEnseignement);
    return texte + QLatin1Char(' ') + classe.SousClasse;
}

QString LegendeResultats(const QList<int> &codes)
{
    QString texte;
    // Runs over the codes rather than the list, so the legend is in code order and names a code
    // once: {3, 1} prints AOA, then AJO. A code outside 1 to 30 adds no line.
    for (int code = 1; code <= 30; ++code)
        if (codes.contains(code))
            texte += ResultAbbreviation(code) + QStringLiteral(" = ") + ResultLegend(code) + kCrLfListe;
    return texte;
}

bool AvantPalmares(const QString &a, const QString &b)
{
    // Case decides only between texts that are otherwise equal, which keeps "DUPONT" and "Dupont"
    // together while still giving them a fixed order.
    const int sansCasse = CompareTextLocale(a, b, Qt::CaseInsensitive);
    if (sansCasse != 0)
        return sansCasse < 0;
    return CompareTextLocale(a, b, Qt::CaseSensitive) < 0;
}

// ------------------------------------------------------------ lists

TListeDeliberation ListeEchecAnnuel(const TContexteListes &c, const QList<TClasse *> &classes,
                                    const QList<TEleve *> &eleves)
{
    // The two public lists differ by this flag alone, which selects both the template and the test
    // on the pupil.
    return ListeEchec(c, classes, eleves, false);
}

TListeDeliberation ListeEchec70PourcentHeures(const TContexteListes &c, const QList<TClasse *> &classes,
                                              const QList<TEleve *> &eleves)
{
    return ListeEchec(c, classes, eleves, true);
}

TListeDeliberation RegistrePreparatoire(const TContexteListes &c, const QList<TClasse *> &classes,
                                        const QList<TEleve *> &eleves)
{
    TListeDeliberation liste =
        NouvelleListe(QStringLiteral("RegistreDeliberation"), QStringLiteral("Registre des délibérations"));
    if (classes.isEmpty()) {
        liste.Refuse(TBoiteListe::Avertissement, MessageSelectionClasses);
        return liste;
    }
    // The classes walked at once, so that their cards are read ahead together.
    const auto carteLue = [&](TEleve &e) { return c.Session != 2 || e.GetEtude().TYPE_RESULTAT == 3; };
    // Holds the pupils of the class being walked until its closing step takes them.
    QList<TNoeudDocument> enfants;
    const auto classeFinie = [&](TClasse &classe) {
        TNoeudDocument noeudClasse(classe.GetLibelle());
        noeudClasse.Pose(QStringLiteral("NomClasse"), classe.GetLibelle());
        // Hands the pupils over and leaves an empty list behind; without that, the next class
        // would also print the pupils of this one.
        noeudClasse.Enfants = std::exchange(enfants, {});
        liste.Noeuds.append(noeudClasse);
    };
    // The same predicate serves twice: here it announces which cards to read ahead, and in the
    // action it filters, so no card is read ahead for a pupil who is then dropped.
    PourElevesListe(
        c, classes, eleves, carteLue,
        [&](TClasse &, TEleve &e) {
            if (!carteLue(e))
                return;
            // Unlike in ListeEchec, a pupil without a readable card keeps his line, with an empty
            // result and no subjects.
            TBulletinEleve *b = BulletinListe(e);
            TNoeudDocument n(e.NOM.toUpper());
            n.Pose(QStringLiteral("Nom"), e.NOM.toUpper());
            n.Pose(QStringLiteral("Prenom"), e.PRENOM);
            n.Pose(QStringLiteral("Resultat"), b ? TextePourcentage(b->GetPourcentageAnnuel()) : QString());
            TBulletinElevePeriode *p = PremierePeriodeListe(b);
            // A first period implies a card, so `b` is not null once `p` has been tested. Outside
            // session 2 the subjects are looked at only if the card counts a failure.
            const bool detail = p && (c.Session == 2 || b->GetNbEchecs() > 0);
            for (int i = 0; detail && i < p->GetMatieres()->Count(); ++i) {
                const TBulletinEleveMatiere *ligne = p->GetMatieres()->GetItem(i);
                // Session 2 lists the subjects marked AJOURNE, the other session those failed over
                // the year.
                if (c.Session == 2 ? !ligne->AJOURNE : !ligne->IsEchecAnnuel())
                    continue;
                TNoeudDocument m(ligne->GetLibelleMatiere());
                m.Pose(QStringLiteral("Matiere"), ligne->GetLibelleMatiere());
                QString pourcent;
                ligne->GetPourcentageAnnuelTexte(pourcent);
                m.Pose(QStringLiteral("Pourcent"), pourcent);
                n.Enfants.append(m);
            }
            // Added even without any subject: the register names each pupil who passes the filter.
            enfants.append(n);
        },
        classeFinie);
    // An empty register is not refused: with no pupil kept, the classes still stand, without
    // children.
    VariablesEcoleListe(liste, c);
    return liste;
}

TListeDeliberation PalmaresParClasse(const TContexteListes &c, const QList<TClasse *> &classes,
                                     const QList<TEleve *> &eleves)
{
    TListeDeliberation liste = NouvelleListe(QStringLiteral("Palmares"), QStringLiteral("Palmares"));
    if (classes.isEmpty()) {
        liste.Refuse(TBoiteListe::Avertissement, MessageSelectionClasses);
        return liste;
    }
    // One walk a class, because the class node, its groups and its restriction mark are filled
    // from inside the walk.
    for (TClasse *classe : classes) {
        if (!classe)
            continue;
        TNoeudDocument noeudClasse(classe->GetLibelle());
        noeudClasse.Pose(QStringLiteral("NomClasse"), classe->GetLibelle());
        noeudClasse.Pose(QStringLiteral("TypeEnseignement"), TypeEnseignementPalmares(*classe));
        noeudClasse.Pose(QStringLiteral("AnneeEtude"), AnneeEtudePalmares(*classe));
        // The groups exist before the pupils come, so that each pupil only has to be placed; those
        // left empty are removed after the walk.
        noeudClasse.Enfants = GroupesVidesPalmares(false);
        bool restriction = false;
        PourElevesListe(c, {classe}, eleves, [&](TClasse &, TEleve &e) {
            const tEtudeEleve etude = e.GetEtude();
            QString cle, titre;
            // Keeps the pupils decided in the session being printed. A code without a group is
            // dropped here, which is why the search below finds its group.
            if (etude.RESULTAT != c.Session || !GroupePalmares(etude.TYPE_RESULTAT, false, cle, titre))
                return;
            // Groups and key must be made with the same `parNiveau` value, false here: for code 13
            // the keys are "2AC3D" by class and "2C3D" by year.
            TNoeudDocument *groupe = GroupePalmaresDe(noeudClasse.Enfants, cle);
            groupe->Pose(QStringLiteral("TypeResultat"), titre);
            TNoeudDocument n(e.NOM.toUpper());
            n.Pose(QStringLiteral("Nom"), e.NOM.toUpper());
            // Codes 1 and 2 share a group, so the asterisk is what tells the admissions with
            // restriction apart.
            n.Pose(QStringLiteral("Prenom"),
                   e.PRENOM + (etude.TYPE_RESULTAT == 2 ? QStringLiteral("*") : QString()));
            restriction = restriction || etude.TYPE_RESULTAT == 2;
            groupe->Enfants.append(n);
        });
        // Known only once the class has been walked: the footnote is there if at least one pupil
        // bears the asterisk.
        noeudClasse.Pose(QStringLiteral("AvecRestriction"),
                         restriction ? QStringLiteral("* Avec restrictions") : QStringLiteral(" "));
        RetireGroupesVides(noeudClasse.Enfants);
        liste.Noeuds.append(noeudClasse);
        // Sorts the classes gathered so far along with their groups and pupils, so the final order
        // is by label, not the order in which the classes were given.
        TriePalmares(liste.Noeuds);
    }
    VariablesEcoleListe(liste, c);
    return liste;
}

TListeDeliberation PalmaresParNiveau(const TContexteListes &c, const QList<TClasse *> &classes,
                                     const QList<TEleve *> &eleves)
{
    TListeDeliberation liste = NouvelleListe(QStringLiteral("PalmaresColonne"), QStringLiteral("Palmares"));
    if (classes.isEmpty()) {
        liste.Refuse(TBoiteListe::Avertissement, MessageSelectionClasses);
        return liste;
    }
    // Classes of a level outside 1 to 7 match no turn, so their pupils are not in this list.
    for (int niveau = 1; niveau <= 7; ++niveau) {
        TNoeudDocument noeudNiveau(QString::number(niveau));
        bool cree = false;
        bool restriction = false;
        for (TClasse *classe : classes) {
            if (!classe || classe->Niveau != niveau)
                continue;
            // Done at the first class of the level only: creating the groups again would lose the
            // pupils of the classes already walked.
            if (!cree) {
                noeudNiveau.Pose(QStringLiteral("Niveau"), LevelLabel(niveau));
                noeudNiveau.Enfants = GroupesVidesPalmares(true);
                cree = true;
            }
            // The walks of one level all fill the same groups, so pupils of several classes end up
            // mixed under one result.
            PourElevesListe(c, {classe}, eleves, [&](TClasse &cl, TEleve &e) {
                const tEtudeEleve etude = e.GetEtude();
                QString cle, titre;
                if (etude.RESULTAT != c.Session || !GroupePalmares(etude.TYPE_RESULTAT, true, cle, titre))
                    return;
                TNoeudDocument *groupe = GroupePalmaresDe(noeudNiveau.Enfants, cle);
                groupe->Pose(QStringLiteral("TypeResultat"), titre);
                const bool aob = etude.TYPE_RESULTAT == 2;
                TNoeudDocument n(e.NOM.toUpper());
                // The asterisk follows the last name here, whereas PalmaresParClasse puts it after
                // the first name.
                n.Pose(QStringLiteral("Nom"), e.NOM.toUpper() + (aob ? QStringLiteral("*") : QString()));
                n.Pose(QStringLiteral("Prenom"), e.PRENOM);
                // Since classes are mixed in a group, each pupil carries his own.
                n.Pose(QStringLiteral("Classe"), ClasseCourte(cl));
                n.Pose(QStringLiteral("NomClasse"), cl.GetLibelle());
                restriction = restriction || aob;
                groupe->Enfants.append(n);
            });
        }
        if (!cree)
            continue;
        noeudNiveau.Pose(QStringLiteral("AvecRestriction"),
                         restriction ? QStringLiteral("* Avec restrictions") : QString());
        RetireGroupesVides(noeudNiveau.Enfants);
        // A level whose pupils have no printable decision is left out, whereas the list by class
        // keeps such a class without groups.
        if (!noeudNiveau.Enfants.isEmpty())
            liste.Noeuds.append(noeudNiveau);
    }
    // Needed after the classes are merged: pupils came in class by class and must end up in one
    // alphabetical order.
    TriePalmares(liste.Noeuds);
    // This list can be refused at the end too, as an empty level leaves no node behind.
    if (liste.Noeuds.isEmpty()) {
        liste.Refuse(TBoiteListe::Message, MessageAucuneInformation);
        return liste;
    }
    VariablesEcoleListe(liste, c);
    return liste;
}

TListeDeliberation RegistreOfficiel(const TContexteListes &c, const QList<TClasse *> &classes,
                                    const QList<TEleve *> &eleves)
{
    TListeDeliberation liste =
        NouvelleListe(QStringLiteral("RegistreDeliberationOfficiel"), QStringLiteral("Palmares"));
    if (classes.isEmpty()) {
        liste.Refuse(TBoiteListe::Avertissement, MessageSelectionClasses);
        return liste;
    }
    // The shared walk would drop every pupil who has left, and this register may keep some, so the
    // selection is tested here instead.
    const QSet<const TEleve *> choisis(eleves.cbegin(), eleves.cend());
    for (TClasse *classe : classes) {
        if (!classe || classe->TousSortis())
            continue;
        TNoeudDocument noeudClasse(classe->GetLibelle());
        noeudClasse.Pose(QStringLiteral("CodeClasse"), classe->ClasseCode);
        noeudClasse.Pose(QStringLiteral("NomClasse"), classe->GetLibelle());
        noeudClasse.Pose(QStringLiteral("SousClasse"), classe->SousClasse);
        noeudClasse.Pose(QStringLiteral("Implantation"), classe->CodeImplantation);
        noeudClasse.Pose(QStringLiteral("TypeEnseignement"), QString::number(classe->TypeEnseignement));
        noeudClasse.Pose(QStringLiteral("Niveau"), QString::number(classe->Niveau));
        for (int i = 0; i < classe->NbEleves(); ++i) {
            TEleve *e = classe->GetEleve(i);
            if (!e || !choisis.contains(e))
                continue;
            const tEtudeEleve etude = e->GetEtude();
            // A pupil with an integration date is left out unless IsCodeClasseDASPA() holds for
            // him.
            if (!(etude.DATE_INTEGRATION.IsZero() || e->IsCodeClasseDASPA()))
                continue;
            // One who left keeps his line when a session decided for him.
            if (e->FlgSortie && etude.RESULTAT == 0)
                continue;
            TNoeudDocument n(e->NOM.toUpper());
            n.Pose(QStringLiteral("Nom"), e->NOM.toUpper());
            n.Pose(QStringLiteral("Prenom"), e->PRENOM);
            n.Pose(QStringLiteral("CodeGrille"), etude.GRILLE_CODE);
            n.Pose(QStringLiteral("MatriculeEleve"), e->GetMatricule());
            // An unset date gives an empty text rather than being formatted.
            n.Pose(QStringLiteral("DateNaissance"),
                   e->NAISSANCE_DATE.IsZero()
                       ? QString()
                       : e->NAISSANCE_DATE.ToDate().toString(QStringLiteral("dd.MM.yyyy")));
            // The diploma type gives the start of the column name, to which the session adds 1 or
            // 2: type 4 fills CQ1 and CQ2.
            const struct
            {
                int type;
                const char *colonne;
            } certificats[] = {{4, "CQ"}, {5, "CG"}, {6, "ACC"}};
            for (const auto &cert : certificats) {
                const QString col = QString::fromLatin1(cert.colonne);
                const TDiplome *d = e->FindDiplome(cert.type);
                if (!d) {
                    // Without a diploma the first columns of CQ and CG are still added, empty; ACC
                    // gets no column at all.
                    if (cert.type != 6)
                        AddReportField(n.Champs, col + QLatin1Char('1'), QString());
                    continue;
                }
                // A certificate settled in session 1 fills the first column alone.
                if (d->TYPE_SESSION == 1) {
                    const QString v = d->TYPE_RESULTAT == 1   ? QStringLiteral("O")
                                      : d->TYPE_RESULTAT == 3 ? QStringLiteral("E")
                                      : d->TYPE_RESULTAT == 4 ? QStringLiteral("N")
                                                              : QString();
                    n.Pose(col + QLatin1Char('1'), v);
                } else if (d->TYPE_SESSION == 2) {
                    const QString v = d->TYPE_RESULTAT == 1   ? QStringLiteral("O")
                                      : d->TYPE_RESULTAT == 4 ? QStringLiteral("N")
                                                              : QString();
                    n.Pose(col + QLatin1Char('2'), v);
                    n.Pose(col + QLatin1Char('1'), QStringLiteral("E"));
                }
            }
            const QString sexe = SexeListe(*e);
            // A decision of session 2 implies a postponement in June, so June shows the label of
            // code 3 and September the decision: a girl admitted then has "Ajournée" and "Admise".
            if (etude.RESULTAT == 1) {
                n.Pose(QStringLiteral("ResultatJuin"), ResultLabelShort(etude.TYPE_RESULTAT, sexe));
            } else if (etude.RESULTAT == 2) {
                n.Pose(QStringLiteral("ResultatJuin"), ResultLabelShort(3, sexe));
                n.Pose(QStringLiteral("ResultatSeptembre"), ResultLabelShort(etude.TYPE_RESULTAT, sexe));
            }
            // With TYPE_RESULTAT 0 the label functions give no text, so the column can say that
            // the pupil is "libre" instead.
            if (etude.TYPE_RESULTAT == 0 && e->IsDateLibre())
                n.Pose(QStringLiteral("ResultatJuin"), QStringLiteral("Elève libre"));
            // The second condition keeps the postponed subjects on the line after session 2, when
            // the code is no longer 3.
            if (etude.TYPE_RESULTAT == 3 || etude.RESULTAT == 2) {
                QStringList matieres;
                if (TBulletinElevePeriode *p = PremierePeriodeListe(BulletinListe(*e)))
                    for (int j = 0; j < p->GetMatieres()->Count(); ++j) {
                        const TBulletinEleveMatiere *ligne = p->GetMatieres()->GetItem(j);
                        // One test for both flags, so a subject bearing the two is named once.
                        // Without a readable card the field is set but empty.
                        if (ligne->AJOURNE || ligne->DIFFERE)
                            matieres << LibelleOfficielListe(*ligne);
                    }
                n.Pose(QStringLiteral("ResAjourne"), matieres.join(QStringLiteral(" - ")));
            }
            // This loop does its own clean-up, as it does not use the shared walk. It comes last
            // because the diplomas and card lines read above belong to the pupil's cached data.
            e->Cache.Slot(TCacheEleve::Diplomes).Release();
            LibereBulletinsEleve(c, *e);
            noeudClasse.Enfants.append(n);
        }
        // The class is added even when none of its pupils was kept.
        liste.Noeuds.append(noeudClasse);
    }
    liste.Pose(QStringLiteral("NomEcole"), GlobalParams.NOM_OFFIC);
    liste.Pose(QStringLiteral("LocaliteEcole"), GlobalParams.LOCA_ECOLE);
    liste.Pose(QStringLiteral("AnneeScolaire"), AnneeScolaireListe(c));
    return liste;
}

TListeDeliberation ListeResultatsCondensee(const TContexteListes &c, const QList<TClasse *> &classes,
                                           const QList<TEleve *> &eleves, int lignesParPage)
{
    TListeDeliberation liste =
        NouvelleListe(QStringLiteral("Tableau"), QStringLiteral("Liste des résultats"));
    // Zero or less would keep the page loop below from ever advancing, since its step is this
    // number.
    lignesParPage = std::max(1, lignesParPage);
    if (classes.isEmpty()) {
        liste.Refuse(TBoiteListe::Avertissement, MessageSelectionClasses);
        return liste;
    }
    struct TLigneCondensee
    {
        QString texte, nom, prenom, resultat, commu;
    };
    // One column: the pupils of a class decided in the session, with their
    // codes.
    auto colonne = [&](TClasse *classe, QList<int> &codes) -> QList<TLigneCondensee> {
        QList<TLigneCondensee> lignes;
        if (!classe)
            return lignes;
        PourElevesListe(c, {classe}, eleves, [&](TClasse &, TEleve &e) {
            const tEtudeEleve etude = e.GetEtude();
            // A pupil not decided in this session gets no line and adds no code to the legend.
            if (etude.RESULTAT != c.Session)
                return;
            // The values follow the order of the fields of TLigneCondensee. The name is kept
            // twice: in capitals for the node, as stored for the printed column.
            lignes.append({e.NOM.toUpper(), e.NOM, e.PRENOM, ResultAbbreviation(etude.TYPE_RESULTAT),
                           CommuCondensee(c, e, etude)});
            if (!codes.contains(etude.TYPE_RESULTAT))
                codes.append(etude.TYPE_RESULTAT);
        });
        return lignes;
    };
    // Classes are printed side by side, two by two: three classes give the pairs 1-2 and 3 alone.
    for (int i = 0; i < classes.size(); i += 2) {
        TClasse *premiere = classes.at(i);
        TClasse *seconde = i + 1 < classes.size() ? classes.at(i + 1) : nullptr;
        QList<int> codes1, codes2;
        const QList<TLigneCondensee> col1 = colonne(premiere, codes1);
        const QList<TLigneCondensee> col2 = colonne(seconde, codes2);
        const int lignes = int(std::max(col1.size(), col2.size()));
        // Each page of the pair is a pair record of its own.
        for (int debut = 0; debut == 0 || debut < lignes; debut += lignesParPage) {
            TNoeudDocument paire(QStringLiteral("Node Double Classe"));
            paire.Pose(QStringLiteral("Classe"), premiere ? premiere->GetLibelle() : QString());
            paire.Pose(QStringLiteral("Classe2"), seconde ? seconde->GetLibelle() : QStringLiteral(" "));
            // Each page repeats the legend of the whole class, including codes that appear on
            // another page of the pair.
            paire.Pose(QStringLiteral("LegendeClass1"), LegendeResultats(codes1));
            paire.Pose(QStringLiteral("LegendeClass2"), LegendeResultats(codes2));
            for (int j = debut; j < lignes && j < debut + lignesParPage; ++j) {
                // As j stays below the longer length, at least one of the two is true: when `a` is
                // false, line j exists in the second column.
                const bool a = j < col1.size();
                const bool b = j < col2.size();
                TNoeudDocument n(a ? col1.at(j).texte : col2.at(j).texte);
                // Past the end of a column its fields are filled with a space, so both halves of
                // the line have their fields set.
                n.Pose(QStringLiteral("NomEleve"), a ? col1.at(j).nom : QStringLiteral(" "));
                n.Pose(QStringLiteral("PrenomEleve"), a ? col1.at(j).prenom : QStringLiteral(" "));
                n.Pose(QStringLiteral("Resultat"), a ? col1.at(j).resultat : QStringLiteral(" "));
                n.Pose(QStringLiteral("Commu"), a ? col1.at(j).commu : QStringLiteral(" "));
                n.Pose(QStringLiteral("NomEleve2"), b ? col2.at(j).nom : QStringLiteral(" "));
                n.Pose(QStringLiteral("PrenomEleve2"), b ? col2.at(j).prenom : QStringLiteral(" "));
                n.Pose(QStringLiteral("Resultat2"), b ? col2.at(j).resultat : QStringLiteral(" "));
                n.Pose(QStringLiteral("Commu2"), b ? col2.at(j).commu : QStringLiteral(" "));
                paire.Enfants.append(n);
            }
            liste.Noeuds.append(paire);
        }
    }
    // Both sessions fall in the second calendar year of the school year: 2025 gives "JUIN 2026"
    // or, for session 2, "SEPTEMBRE 2026".
    const QString annee2 = QString::number(c.Ecole->AnneeScolaire + 1);
    liste.Pose(QStringLiteral("SessionMois"),
               (c.Session == 2 ? QStringLiteral("SEPTEMBRE ") : QStringLiteral("JUIN ")) + annee2);
    VariablesEcoleListe(liste, c);
    return liste;
}
