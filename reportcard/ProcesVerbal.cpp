/*
 * Builds the deliberation papers of a list of classes as document trees, two per class.
 * PrintProcesVerbal gathers a class's teachers from its pupils' first-period subject lines, then
 * makes the council sheet and the minutes. For the minutes, each pupil is flattened into a
 * TElevePV and placed in a section by decision code; only then are the allowed sections worked
 * out, because they depend on the last pupil placed. Allowed decisions travel as bit positions in
 * a 32-bit mask. The text helpers read the report cards, which the callers release once the texts
 * are taken.
 */
#include "reportcard/ProcesVerbal.h"

#include "core/BulletinModelFamilies.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "internships/Class_Attestations.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "reportcard/BulletinDocuments.h"
#include "reportcard/DecisionsFinAnnee.h"

#include <QSet>

#include <algorithm>

namespace {

// Codes must lie in 0..31, or the shift is undefined. {1, 2, 4} gives 2 + 4 + 16 = 22.
quint32 BitsPV(std::initializer_list<int> codes)
{
    quint32 r = 0;
    for (int c : codes)
        r |= 1u << c;
    return r;
}

void AjoutePV(quint32 &r, int code)
{
    r |= 1u << code;
}

void RetirePV(quint32 &r, int code)
{
    r &= ~(1u << code);
}

// A report card that throws while being fetched counts as no card, so one such pupil loses his
// texts and not the whole document. The pointer is reached through the pupil's card: use it before
// LibereBulletinsEleve is called on him.
TBulletinElevePeriode *PremierePeriodePV(TEleve &eleve)
{
    TBulletinEleve *b = nullptr;
    try {
        b = eleve.GetBulletin();
    } catch (const std::exception &) {
        return nullptr;
    }
    TBulletinElevePeriodes *p = b ? b->GetPeriodes() : nullptr;
    return p && p->Count() > 0 ? p->GetItem(0) : nullptr;
}

// Falls back on the line's own label in three cases: no class subject, no subject behind it, or an
// empty official label.
QString LibelleOfficielPV(const TBulletinEleveMatiere &ligne)
{
    const TMatiereClasse *mc = ligne.GetMatiereClasse();
    if (mc && mc->Matiere && !mc->Matiere->LIBELLE_OFFICIEL.isEmpty())
        return mc->Matiere->LIBELLE_OFFICIEL;
    return ligne.GetLibelleMatiere();
}

// The lines of the first period that pass `garde`, each as `texte` gives it.
QString JoinLignesPV(TEleve &eleve, const std::function<bool(const TBulletinEleveMatiere &)> &garde,
                     const std::function<QString(const TBulletinEleveMatiere &)> &texte)
{
    QStringList items;
    // A pupil without a first period gives an empty string, which BranchesPV takes as a part to
    // leave out.
    if (TBulletinElevePeriode *p = PremierePeriodePV(eleve))
        for (int i = 0; i < p->GetMatieres()->Count(); ++i) {
            const TBulletinEleveMatiere *l = p->GetMatieres()->GetItem(i);
            if (garde(*l))
                items << texte(*l);
        }
    return items.join(QStringLiteral(" - "));
}

// 0 covers no card, no model and a fetch that threw alike. SectionsPermisesPV then treats the
// class as outside both model sets.
int ModeleEleveSansErreur(TEleve &eleve)
{
    try {
        TBulletinEleve *b = eleve.GetBulletin();
        const TModeleBulletin *m = b ? b->GetModeleBulletin() : nullptr;
        return m ? m->Id : 0;
    } catch (const std::exception &) {
        return 0;
    }
}

} // namespace

// Codes must stay distinct, since ArbrePVClasse finds a pupil's section by its code; codes 23 and
// 30 share one text and differ by code alone. 12 and 17 have no section, so a pupil with either is
// not placed. A new code must stay below 32 to fit the mask.
const QList<TSectionPV> &SectionsPV()
{
    static const QList<TSectionPV> sections = {
        {QStringLiteral("réussi"), 1},
        {QStringLiteral("Admis 1c"), 8},
        {QStringLiteral("Admis 2c"), 5},
        {QStringLiteral("Admis 2D"), 9},
        {QStringLiteral("Reussite 1D"), 11},
        {QStringLiteral("Oriente 1S"), 6},
        {QStringLiteral("Admis 3FS"), 10},
        {QStringLiteral("Oriente 2S"), 7},
        {QStringLiteral("Restriction"), 2},
        {QStringLiteral("Oriente C3D"), 13},
        {QStringLiteral("Admis 2c PIA"), 14},
        {QStringLiteral("Oriente 3SDO"), 15},
        {QStringLiteral("Oriente CEFA"), 16},
        {QStringLiteral("Oriente 3e TQ ou 3e P"), 18},
        {QStringLiteral("Oriente 3e SDO ou 3e P"), 19},
        {QStringLiteral("Reinsertion enseignement secondaire ordinaire"), 20},
        {QStringLiteral("Reinsertion enseignement secondaire spécialisé"), 21},
        {QStringLiteral("Attestion de fréquentation"), 22},
        {QStringLiteral("Epreuve de remise à niveau"), 23},
        {QStringLiteral("Attestation de réorientation (ARéO)"), 24},
        {QStringLiteral("Oriente C2D"), 25},
        {QStringLiteral("Rapport de compétences"), 26},
        {QStringLiteral("Orienté vers le dispositif de fin de parcours complémentaire"), 27},
        {QStringLiteral("Progression normale"), 28},
        {QStringLiteral("En dérogation pour recommencer une 5e année"), 29},
        {QStringLiteral("Epreuve de remise à niveau"), 30},
        {QStringLiteral("ajourne"), 3},
        {QStringLiteral("refuse"), 4},
        {QStringLiteral("Eleve Libre"), -1},
    };
    return sections;
}

// The rules run in sequence on one mask. Some add or remove single bits, others replace the mask
// and drop what earlier rules did, so moving a block changes the result.
TSectionsPermises SectionsPermisesPV(const TEntreeSectionsPV &e)
{
    TSectionsPermises s;
    quint32 &r = s.Codes;
    const QString &code = e.CodeClasse;
    r = e.Attestations;
    // Type 5 without article 45 loses its attested codes, and so gets the default just below,
    // unless decision 24 is attested or the class is one of the two "R DQ 5" codes after 2022.
    if (e.TypeEnseignement == 5 && !e.Article45 && !((r >> 24) & 1u) &&
        !(e.AnneeScolaire > 2022 &&
          (code == QLatin1String("R DQ 5 P") || code == QLatin1String("R DQ 5 TQ"))))
        r = 0;
    if (r == 0)
        r = BitsPV({1, 2, 4});
    // Depends on the last pupil's year, not the class's. The default mask 22 becomes 22 + 8192 - 4
    // = 8210, that is {1, 4, 13}.
    if ((e.NiveauClasse == 6 || e.NiveauClasse == 7) &&
        (e.TypeEnseignement == 2 || e.TypeEnseignement == 3) &&
        (e.AnneeDernierEleve == 2019 || e.AnneeDernierEleve == 2020)) {
        AjoutePV(r, 13);
        RetirePV(r, 2);
    }
    const bool setA = e.ModeleDernier && IsBulletinModelSetA(e.ModeleDernier);
    const bool setB = e.ModeleDernier && IsBulletinModelSetB(e.ModeleDernier);
    static const QStringList quatriemes = {QStringLiteral("1 DQ 4 TQ"), QStringLiteral("1 DQ 4 P"),
                                           QStringLiteral("R DQ 4 P")};
    // Models 67 and 68 skip this block even when they belong to set A, and from 2022 so do the
    // three codes listed above.
    if (setA && e.ModeleDernier != 67 && e.ModeleDernier != 68 &&
        !(e.AnneeScolaire >= 2022 && quatriemes.contains(code))) {
        RetirePV(r, 2);
        s.Cache = true;
        // Gives back the decision 2 removed just before. Reached only for years before 2022, as
        // the outer test bars this code from then on.
        if (code == QLatin1String("1 DQ 4 TQ"))
            AjoutePV(r, 2);
        if (e.NiveauDernier == 7)
            s.Cache = false;
        // Both level-6 cases replace the mask, so the attested codes no longer count. They exclude
        // each other, and with Modele320 alone neither applies and the mask stands.
        if (e.NiveauDernier == 6 && !e.Modele320 && !e.Modele322) {
            s.Cache = false;
            r = BitsPV({1, 3, 13});
        }
        if (e.NiveauDernier == 6 && e.Modele322) {
            r = BitsPV({1, 23});
            s.Cache = true;
        }
        // Looks at the first pupil where the tests above look at the last, so a class with both
        // levels 5 and 6 can pass through both. {1, 3, 13} then becomes {1, 3, 23}, or {1, 3} when
        // the model is in set B as well.
        if (e.NiveauPremier == 5) {
            AjoutePV(r, 23);
            RetirePV(r, 13);
            if (setB)
                RetirePV(r, 23);
        }
        // Has to follow the steps that settle bit 13: {1, 4, 13} becomes {1, 13}, while a mask
        // that lost 13 just above keeps its 4.
        if ((r >> 13) & 1u)
            RetirePV(r, 4);
        if (code == QLatin1String("1 D3 3C P") || code == QLatin1String("1 D3 3C TQ") ||
            code == QLatin1String("R D3 3 C P")) {
            r = BitsPV({1, 26});
            s.Cache = true;
        }
    }
    // Runs after set A's block, so at level 4 a model in both sets gets decision 4 back even if 13
    // had removed it. At level 7 the two named codes lose only decision 2; the others also lose 4
    // and gain 27.
    if (setB) {
        if (e.NiveauClasse == 7) {
            if (code == QLatin1String("1 D3 DFP 7") || code == QLatin1String("R D3 DFP 7")) {
                RetirePV(r, 2);
            } else {
                RetirePV(r, 2);
                RetirePV(r, 4);
                AjoutePV(r, 27);
            }
        } else if (e.NiveauClasse == 4) {
            AjoutePV(r, 4);
        }
    }
    // Replaces the attested codes. A last pupil without a model comes here too, since model 0
    // leaves both flags false.
    if (!setA && !setB && e.NiveauPremier == 7)
        r = BitsPV({1, 3, 4});

    static const QStringList toujours = {QStringLiteral("G11AD"),      QStringLiteral("P12"),
                                         QStringLiteral("P13"),        QStringLiteral("G11OB"),
                                         QStringLiteral("1 D1 1C"),    QStringLiteral("1 D1 1D"),
                                         QStringLiteral("1 D1 2D"),    QStringLiteral("1 D1 2DS"),
                                         QStringLiteral("1 DQ C2D P"), QStringLiteral("1 DQ C2D T")};
    static const QStringList avant2022 = {QStringLiteral("1 DQ 4 P"), QStringLiteral("R DQ 4 P"),
                                          QStringLiteral("1 DQ 4 TQ")};
    static const QStringList apres2022 = {QStringLiteral("1 DQ 5 P"),   QStringLiteral("1 DQ 5 TQ"),
                                          QStringLiteral("R DQ 5 P"),   QStringLiteral("R DQ 5 TQ"),
                                          QStringLiteral("1 D3 DFP 7"), QStringLiteral("R D3 DFP 7")};
    // This flag, not bit 3 of the mask, decides the "ajourne" section in ArbrePVClasse. The year
    // 2022 belongs to neither dated list: "1 DQ 4 P" drops the section in 2021 but keeps it in
    // 2022, when set A's block is skipped and Cache stays false.
    s.AjourneRetire =
        toujours.contains(code) || (s.Cache && e.AnneeScolaire >= 2015) ||
        (e.AnneeScolaire < 2022 && avant2022.contains(code)) ||
        (e.AnneeScolaire > 2022 && (apres2022.contains(code) || code.contains(QLatin1String("DFP"))));
    return s;
}

TNoeudDocument ArbrePVClasse(const QString &libelleClasse, int session, const QList<TElevePV> &eleves,
                             const std::function<TSectionsPermises(bool article45)> &sections)
{
    TNoeudDocument racine(libelleClasse);
    racine.Pose(QStringLiteral("NomClasse"), libelleClasse);
    // Parallel lists: index i is the same section in both. Outside session 1 "ajourne" is not
    // entered at all, so a pupil with code 3 finds no section.
    QList<TNoeudDocument> groupes;
    QList<int> codes;
    for (const TSectionPV &s : SectionsPV()) {
        if (s.Code == 3 && session != 1)
            continue;
        TNoeudDocument g(s.Texte);
        // The section's name, for the layouts that print it.
        g.Pose(QStringLiteral("Section"), s.Texte);
        groupes << g;
        codes << s.Code;
    }
    bool article45 = false;
    bool libre = false;
    for (const TElevePV &e : eleves) {
        if (!e.Selectionne)
            continue;
        int index = -1;
        // A decision counts only in its own session, and a free pupil is listed as such only while
        // he has no decision (Resultat 0). When session 2 is printed, a pupil decided in session 1
        // is left out.
        if (e.Resultat == session && e.Resultat != 0)
            index = int(codes.indexOf(e.TypeResultat));
        else if (e.Libre && e.Resultat == 0) {
            index = int(codes.indexOf(-1));
            libre = true;
        }
        if (index < 0)
            continue;
        TNoeudDocument &g = groupes[index];
        g.Pose(QStringLiteral("TypeResultat"), QString::number(codes.at(index)));
        TNoeudDocument n(e.Nom.toUpper());
        n.Pose(QStringLiteral("Nom"), e.Nom.toUpper());
        n.Pose(QStringLiteral("Prenom"), e.Prenom);
        if (codes.at(index) != -1) {
            // Both ends of the range count. Other pupils have no "AvecPIA" field at all, rather
            // than one set to 0.
            if (e.AttestationId >= 53 && e.AttestationId <= 58)
                n.Pose(QStringLiteral("AvecPIA"), QStringLiteral("1"));
            n.Pose(QStringLiteral("Branches"), e.Branches);
            article45 = e.Article45;
        }
        g.Enfants << n;
    }
    // "TypeResultat" is otherwise set when a pupil is placed, so a section without pupils receives
    // it here.
    for (int i = 0; i < groupes.size(); ++i)
        if (groupes.at(i).Enfants.isEmpty()) {
            groupes[i].Pose(QStringLiteral("TypeResultat"), QString::number(codes.at(i)));
            TNoeudDocument vide;
            vide.Pose(QStringLiteral("Nom"), QString());
            groupes[i].Enfants << vide;
        }
    // The flag is still false here when nobody, or only free pupils, were placed.
    const TSectionsPermises permis = sections(article45);
    int position = 0;
    for (int i = 0; i < groupes.size(); ++i) {
        const int code = codes.at(i);
        bool garde = true;
        // Three rules: the free pupils' section needs at least one free pupil, "ajourne" follows
        // its own flag, and the rest follow the mask. Pupils placed in a section that is not kept
        // leave the tree with it.
        if (code == -1)
            garde = libre;
        else if (code == 3)
            garde = !permis.AjourneRetire;
        else
            garde = permis.Contient(code);
        if (!garde)
            continue;
        // Counts kept sections only, so the numbers have no gaps: if the first and fourth are
        // kept, they become 1 and 2.
        groupes[i].Pose(QStringLiteral("Position"), QString::number(++position));
        racine.Enfants << groupes.at(i);
    }
    return racine;
}

// 66.666 gives "66,67" and 70 gives "70"; from 10000 up the general format switches to an
// exponent.
QString ChiffrePV(double valeur)
{
    QString t = QString::number(valeur, 'g', 4);
    t.replace(QLatin1Char('.'), QLatin1Char(','));
    return t;
}

// Codes without a case give an empty text, and code 4 gives one in session 1 only. With code 3, "A
// (8/20)" and "B (différé)" give "A (8/20) - B (différé)".
QString BranchesPV(int code, int session, const QString &formesSections, const QString &ajournees,
                   const QString &differees, const QString &echouees, const QString &restrictions)
{
    QString premiere, seconde;
    switch (code) {
    case 10:
        premiere = formesSections;
        break;
    case 30:
        premiere = ajournees;
        break;
    case 3:
        premiere = ajournees;
        seconde = differees;
        break;
    case 4:
        if (session == 1)
            premiere = echouees;
        break;
    case 2:
        premiere = restrictions;
        break;
    default:
        break;
    }
    if (!premiere.isEmpty() && !seconde.isEmpty())
        return premiere + QStringLiteral(" - ") + seconde;
    return premiere.isEmpty() ? seconde : premiere;
}

// The study row is tested first, so a pupil with no such decision returns before his report card
// is read. RESULTAT 2 is enough by itself, whatever the decision code.
QString TexteMatieresAjournees(TEleve &eleve)
{
    const tEtudeEleve etude = eleve.GetEtude();
    if (etude.TYPE_RESULTAT != 3 && etude.TYPE_RESULTAT != 30 && etude.RESULTAT != 2)
        return QString();
    return JoinLignesPV(
        eleve, [](const TBulletinEleveMatiere &l) { return l.AJOURNE; },
        [](const TBulletinEleveMatiere &l) -> QString {
            // With no maximum there is no mark to show, and the label stands alone. Otherwise 8
            // out of 20 adds " (8/20)".
            const float max = l.GetTotalMax();
            if (max == 0)
                return LibelleOfficielPV(l);
            return LibelleOfficielPV(l) + QStringLiteral(" (") + ChiffrePV(l.GetTotal()) + QLatin1Char('/') +
                   ChiffrePV(max) + QLatin1Char(')');
        });
}

// Code 30 alone is not enough here, unlike in TexteMatieresAjournees; BranchesPV uses no deferred
// part for it either.
QString TexteMatieresDifferees(TEleve &eleve)
{
    const tEtudeEleve etude = eleve.GetEtude();
    if (etude.TYPE_RESULTAT != 3 && etude.RESULTAT != 2)
        return QString();
    return JoinLignesPV(
        eleve, [](const TBulletinEleveMatiere &l) { return l.DIFFERE; },
        [](const TBulletinEleveMatiere &l) -> QString {
            return LibelleOfficielPV(l) + QStringLiteral(" (différé)");
        });
}

// Does not look at the decision: the caller chooses when the text applies, which PrintPVClasse
// does for code 4 in session 1.
QString TexteMatieresEchouees(TEleve &eleve)
{
    return JoinLignesPV(
        eleve, [](const TBulletinEleveMatiere &l) { return l.IsEchecAnnuel(); },
        [](const TBulletinEleveMatiere &l) -> QString {
            return LibelleOfficielPV(l) + QStringLiteral(" (") + ChiffrePV(l.GetTotal()) + QLatin1Char('/') +
                   ChiffrePV(l.GetTotalMax()) + QLatin1Char(')');
        });
}

// Whatever the caller's list held is dropped first. Pupils who have left are passed over before
// their card is read.
void ListeProfesseursClasse(const TContexteDocuments &contexte, TClasse &classe,
                            QList<TProfesseur *> &professeurs)
{
    professeurs.clear();
    QSet<QString> noms;
    for (int i = 0; i < classe.NbEleves(); ++i) {
        TEleve *e = classe.GetEleve(i);
        if (!e || e->FlgSortie)
            continue;
        if (TBulletinElevePeriode *p = PremierePeriodePV(*e))
            for (int j = 0; j < p->GetMatieres()->Count(); ++j) {
                QList<TProfesseur *> liste;
                p->GetMatieres()->GetItem(j)->ListeProfesseurs(liste);
                for (TProfesseur *prof : liste) {
                    // Kept once by last name, as the list is keyed.
                    if (!prof || prof->NOM.trimmed().isEmpty() || noms.contains(prof->NOM))
                        continue;
                    noms.insert(prof->NOM);
                    professeurs << prof;
                }
            }
        // Released pupil by pupil, so that the cards of a whole class are not held at once;
        // nothing read through p may be used after this.
        LibereBulletinsEleve(contexte, *e);
    }
    // Compares character codes, not the language's alphabet: a name starting with "É" comes after
    // one starting with "Z".
    std::stable_sort(professeurs.begin(), professeurs.end(),
                     [](const TProfesseur *a, const TProfesseur *b) { return a->NOM < b->NOM; });
}

namespace {

void PoseClassePV(TDocumentDeliberation &doc, const TClasse &classe)
{
    doc.Pose(QStringLiteral("ClasseOfficiel"), classe.ClasseCode + QLatin1Char(' ') + classe.SousClasse);
    doc.Pose(QStringLiteral("TypeEnseignement"), QString::number(classe.TypeEnseignement));
    doc.Pose(QStringLiteral("CodeClasse"), classe.ClasseCode);
    doc.Pose(QStringLiteral("CodeGrille"), classe.GrilleCode);
}

} // namespace

// Every pointer in the list must be non-null, as ListeProfesseursClasse guarantees. The lines keep
// the order of the list received.
TDocumentDeliberation PrintFeuilleConseil(const TContexteDocuments &, TClasse &classe,
                                          const QList<TProfesseur *> &professeurs)
{
    TDocumentDeliberation doc;
    doc.Modele = QStringLiteral("NewPVDelibe");
    doc.Gabarit = TFrmBulletinDocument::Modele(doc.Modele);
    doc.Titre = QStringLiteral("Décision de délibération");
    const TIdentiteEcole id = TIdentiteEcole::DepuisParametres();
    doc.Pose(QStringLiteral("NomEcoleOfficiel"), id.NomOfficiel);
    doc.Pose(QStringLiteral("AdresseEcole"), id.Adresse());
    doc.Pose(QStringLiteral("CodePostalEcole"), id.CodePostal);
    doc.Pose(QStringLiteral("LocaliteEcole"), id.Localite);
    doc.Pose(QStringLiteral("DateDocument"), DateDocument(Clock::Today()));
    PoseClassePV(doc, classe);
    doc.Pose(QStringLiteral("LibelleGrille"), classe.GetLibelleOfficiel());
    for (const TProfesseur *p : professeurs) {
        TNoeudDocument n(p->GetDisplayName());
        n.Pose(QStringLiteral("NomProfesseur"), p->GetDisplayName());
        doc.Noeuds << n;
    }
    // The educator's line follows the teachers' and is not sorted among them.
    if (GlobalParams.PV_EDUC) {
        const QString educateur = classe.GetEducateur();
        if (!educateur.trimmed().isEmpty() && DataModule1) {
            const QString nom = DataModule1->GetUserFullName(educateur);
            TNoeudDocument n(nom);
            n.Pose(QStringLiteral("NomProfesseur"), nom);
            doc.Noeuds << n;
        }
    }
    if (professeurs.isEmpty()) {
        // The sheet still prints, with one empty teacher line.
        TNoeudDocument vide;
        vide.Pose(QStringLiteral("NomProfesseur"), QString());
        doc.Noeuds << vide;
    }
    return doc;
}

TDocumentDeliberation PrintPVClasse(const TContexteDocuments &contexte, TClasse &classe,
                                    const QList<TEleve *> &eleves)
{
    TDocumentDeliberation doc;
    doc.Modele = QStringLiteral("NewPV2");
    doc.Gabarit = TFrmBulletinDocument::Modele(doc.Modele);
    doc.Titre = QStringLiteral("Procès verbal de délibération");
    TEcole &ecole = *contexte.Ecole;
    const int annee = ecole.AnneeScolaire;
    // The selection may span several classes. Pupils of this class outside it still get a line,
    // marked unselected, which ArbrePVClasse skips.
    const QSet<const TEleve *> choisis(eleves.cbegin(), eleves.cend());
    QList<TElevePV> lignes;
    for (int i = 0; i < classe.NbEleves(); ++i) {
        TEleve *e = classe.GetEleve(i);
        if (!e)
            continue;
        const tEtudeEleve etude = e->GetEtude();
        TElevePV l;
        l.Nom = e->NOM;
        l.Prenom = e->PRENOM;
        l.TypeResultat = etude.TYPE_RESULTAT;
        l.Resultat = etude.RESULTAT;
        l.Libre = etude.FlgDateLibre;
        l.Selectionne = choisis.contains(e);
        l.AttestationId = etude.ATTESTATION_ID;
        l.Article45 = etude.FlgArticle45;
        // Same condition as the one by which ArbrePVClasse places a pupil by code, so no card is
        // read for a pupil it would not place that way.
        if (l.Selectionne && l.Resultat == contexte.Session && l.Resultat != 0) {
            const int code = l.TypeResultat;
            // Arguments are evaluated before the call, so each carries its own test on the code;
            // without these tests every text would be built for every pupil, only for BranchesPV
            // to ignore most of them.
            l.Branches =
                BranchesPV(code, contexte.Session,
                           code == 10 ? TexteFormesSections(etude.FORME_SECTION_AUTORISE) : QString(),
                           code == 3 || code == 30 ? TexteMatieresAjournees(*e) : QString(),
                           code == 3 ? TexteMatieresDifferees(*e) : QString(),
                           code == 4 && contexte.Session == 1 ? TexteMatieresEchouees(*e) : QString(),
                           code == 2 ? (annee > 2015 ? TexteRestrictions(etude, false) : etude.RESTRICTIONS)
                                     : QString());
            LibereBulletinsEleve(contexte, *e);
        }
        lignes << l;
    }
    TEntreeSectionsPV entree;
    // The attestations and the class definitions are both looked up by this code, while
    // PoseClassePV prints the class's own ClasseCode.
    entree.CodeClasse = CodeClasseDecision(classe.ClasseCode, classe.Niveau, classe.TypeEnseignement,
                                           GlobalParams.SRCINFELEV);
    entree.NiveauClasse = classe.Niveau;
    entree.TypeEnseignement = classe.TypeEnseignement;
    entree.AnneeScolaire = annee;
    // Without attestations the mask stays 0, and SectionsPermisesPV starts from {1, 2, 4}.
    if (TAttestations *attestations = ecole.GetAttestations())
        entree.Attestations = attestations->GetTypesResultat(entree.CodeClasse);
    // The first and last pupils of the whole class, selected or not, stand for it in the section
    // rules. An empty class keeps the zeros, hence no model.
    if (classe.NbEleves() > 0) {
        TEleve *premier = classe.GetEleve(0);
        TEleve *dernier = classe.GetEleve(classe.NbEleves() - 1);
        entree.AnneeDernierEleve = dernier->AnneeScolaire;
        entree.ModeleDernier = ModeleEleveSansErreur(*dernier);
        LibereBulletinsEleve(contexte, *dernier);
        entree.NiveauDernier = dernier->GetEtude().NIVEAU;
        entree.NiveauPremier = premier->GetEtude().NIVEAU;
    }
    if (TClassesBulletins *defs = ecole.GetClassesBulletins()) {
        entree.Modele320 = defs->UsesModele320(entree.CodeClasse, classe.GrilleCode);
        entree.Modele322 = defs->UsesModele322(entree.CodeClasse, classe.GrilleCode);
    }
    // Works on a copy, so entree keeps its values. Capturing it by reference holds because
    // ArbrePVClasse calls the function before it returns.
    doc.Noeuds << ArbrePVClasse(classe.GetLibelle(), contexte.Session, lignes, [&entree](bool article45) {
        TEntreeSectionsPV e = entree;
        e.Article45 = article45;
        return SectionsPermisesPV(e);
    });
    doc.Pose(QStringLiteral("NomEcoleOfficiel"), TIdentiteEcole::DepuisParametres().NomOfficiel);
    doc.Pose(QStringLiteral("Session"), QString::number(contexte.Session));
    doc.Pose(QStringLiteral("AnneeScolaire"),
             QString::number(annee) + QLatin1Char('-') + QString::number(annee + 1));
    PoseClassePV(doc, classe);
    return doc;
}

// Three classes give six documents. The same selection goes to each class, which picks out its own
// pupils.
QList<TDocumentDeliberation> PrintProcesVerbal(const TContexteDocuments &contexte,
                                               const QList<TClasse *> &classes, const QList<TEleve *> &eleves)
{
    QList<TDocumentDeliberation> docs;
    for (TClasse *classe : classes) {
        QList<TProfesseur *> professeurs;
        ListeProfesseursClasse(contexte, *classe, professeurs);
        docs << PrintFeuilleConseil(contexte, *classe, professeurs);
        docs << PrintPVClasse(contexte, *classe, eleves);
    }
    return docs;
}
