// Printing from the student record window: the offer of each page, the
// choice's selection and the data trees of the general documents.

#include "students/ui/tests/EtudiantFixture.h"

#include "core/SchoolServices.h"
#include "core/base/DateRoutines.h"
#include "documents/TNewRapport.h"
#include "documents/Class_ModelesDocuments.h"
#include "documents/WordModelsSchema.h"
#include "documents/ui/ReportTreeItems.h"
#include "model/school/Classe_Implantation.h"
#include "students/ui/Etudiant_DonneesGenerales.h"
#include "students/ui/Etudiant_Historique.h"
#include "absences/AbsencesSchema.h"
#include "absences/Class_Absences.h"
#include "students/ui/Etudiant_Impression.h"

#include <QTreeWidget>

using namespace etudianttest;

namespace {

// The '=' is part of the prefix, so asking for "TotAbs" cannot return "TotAbsEcole=5". A missing
// field and a field with no value both compare equal to an empty string, so an empty result does
// not tell them apart.
QString ChampImpression(const QTreeWidgetItem *item, const QString &nom)
{
    for (const QString &f : ReportItemFields(item))
        if (f.startsWith(nom + QLatin1Char('=')))
            return f.mid(nom.size() + 1);
    return QString();
}

TEST(ImpressionEtudiantOffre, EachPageOffersItsDocuments)
{
    // The meals documents are shared state reached through a function, so the test empties them
    // first and again at the end; otherwise another test would see the entries set by the last
    // case.
    ImpressionRepasEtudiant() = {};
    struct Cas
    {
        const char *nom;
        TPageImpression page;
        QStringList repas;
        // Size of the whole offer. For the general pages, 12 is ten fixed documents followed by
        // the two letters passed in, which is why the last entry is "Rappel 2".
        int documents;
        bool choix, periode;
        QString premier, dernier;
    } cas[] = {
        {"pages générales et deux courriers", TPageImpression::Autre, {}, 12, true, false,
         QStringLiteral("Liste d'identification d'élèves par classe"), QStringLiteral("Rappel 2")},
        {"historique", TPageImpression::Historique, {}, 1, false, false, QStringLiteral("Attestation d'orientation"),
         QStringLiteral("Attestation d'orientation")},
        {"repas sans ses documents", TPageImpression::Repas, {}, 0, false, false, QString(), QString()},
        {"repas avec ses documents", TPageImpression::Repas, {QStringLiteral("Facture repas"), QStringLiteral("X")},
         2, true, true, QStringLiteral("Facture repas"), QStringLiteral("X")},
    };
    // Every case receives the same two letters, so the history and meals counts also prove that
    // those pages ignore them.
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        ImpressionRepasEtudiant().Documents = c.repas;
        const TOffreEtudiant o =
            OffreImpressionEtudiant(c.page, {QStringLiteral("Rappel 1"), QStringLiteral("Rappel 2")});
        ASSERT_EQ(o.Documents.size(), c.documents);
        EXPECT_EQ(o.ChoixClasses, c.choix);
        EXPECT_EQ(o.ChoixEleves, c.choix);
        EXPECT_EQ(o.ChoixPeriode, c.periode);
        EXPECT_FALSE(o.ChoixProfesseurs);
        // An empty offer has no first or last entry, and constFirst() on an empty list is invalid,
        // so the meals case without documents stops before this check.
        if (c.documents) {
            EXPECT_EQ(o.Documents.constFirst(), c.premier);
            EXPECT_EQ(o.Documents.constLast(), c.dernier);
        }
    }
    // Without letters only the fixed documents remain. The two constants are positions in that
    // list, so inserting or reordering a document must keep them in step; value() yields an empty
    // string for a position out of range, which fails the comparison instead of crashing.
    const TOffreEtudiant general = OffreImpressionEtudiant(TPageImpression::Autre, {});
    EXPECT_EQ(general.Documents.value(kDocAttestationReguliere), QStringLiteral("Attestation de fréquentation régulière"));
    EXPECT_EQ(general.Documents.value(kDocAccesEngagements), QStringLiteral("Document d'accès au module engagements"));
    ImpressionRepasEtudiant() = {};
}

// The free status outranks the exit: a free pupil gets only the free attestation, whether present
// or gone. Otherwise the exit flag picks between the partial and the regular one. A blank label at
// level 3 overrides all of this and refuses each kind.
TEST(ImpressionEtudiantAttestation, WhoEachAttestationKeeps)
{
    using D = TDecisionAttestation;
    using A = TAttestation;
    struct Cas
    {
        const char *nom;
        bool sorti, libre;
        QString niveau, libelle;
        // Expected decision for each of the three kinds, given the same pupil state. Ecarte and
        // Refuse are distinct outcomes, so a pupil who does not fit a kind is not reported like
        // one whose data blocks it.
        D partielle, reguliere, libreDoc;
    } cas[] = {
        {"régulier présent", false, false, "3", "Humanités", D::Ecarte, D::Garde, D::Ecarte},
        {"régulier sorti", true, false, "3", "Humanités", D::Garde, D::Ecarte, D::Ecarte},
        {"libre présent", false, true, "3", "Humanités", D::Ecarte, D::Ecarte, D::Garde},
        {"libre sorti", true, true, "3", "Humanités", D::Ecarte, D::Ecarte, D::Garde},
        {"libellé vide au niveau 3", false, false, "3", "  ", D::Refuse, D::Refuse, D::Refuse},
        {"libellé vide au niveau 2", true, false, "2", "", D::Garde, D::Ecarte, D::Ecarte},
    };
    // The two blank-label cases show that the level matters: two spaces at level 3 count as blank
    // and refuse, while an empty label at level 2 leaves the normal choice by exit flag in place.
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        const TEtatAttestationImpression e{c.sorti, c.libre, c.niveau, c.libelle};
        EXPECT_EQ(DecideAttestation(A::Partielle, e), c.partielle);
        EXPECT_EQ(DecideAttestation(A::Reguliere, e), c.reguliere);
        EXPECT_EQ(DecideAttestation(A::Libre, e), c.libreDoc);
    }
}

// Within the current school year the document carries today's date until 19 June and the year's
// end date from 20 June on. For 2024 that means 20 June 2025 gives 30 June 2025, whereas 20 June
// 2024 stays as it is because it falls in the starting calendar year.
TEST(ImpressionEtudiantAttestation, DocumentDateTurnsOn20June)
{
    const TDateTime fin = TDateTime::EncodeDate(2025, 6, 30);
    struct Cas
    {
        const char *nom;
        // A past school year takes the end date whatever today is, so even 1 March gives 30 June.
        bool passee;
        TDateTime aujourdhui;
        bool finAnnee;
    } cas[] = {
        {"19 juin", false, TDateTime::EncodeDate(2025, 6, 19), false},
        {"20 juin", false, TDateTime::EncodeDate(2025, 6, 20), true},
        {"juillet", false, TDateTime::EncodeDate(2025, 7, 2), true},
        {"20 juin de l'année de début", false, TDateTime::EncodeDate(2024, 6, 20), false},
        {"année passée en mars", true, TDateTime::EncodeDate(2025, 3, 1), true},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        const TDateTime d = DateDocumentAttestation(2024, c.passee, fin, c.aujourdhui);
        EXPECT_EQ(d.Value(), c.finAnnee ? fin.Value() : c.aujourdhui.Value());
    }
}

// Type 5 adds four values about the site; another type or a null site adds none. The lists are
// compared whole, so the order of the entries counts as well as their text.
TEST(ImpressionEtudiantAttestation, TypeFiveSiteValues)
{
    // Each site fills only one group of fields, seat or cooperating school. Both cases use type 5,
    // so the filled group alone decides which set of keys comes out.
    TImplantation siege;
    siege.LIBELLE_ECOLE_SIEGE = QStringLiteral("Siège");
    siege.ADRESSE_SIEGE = QStringLiteral("Rue A 1");
    siege.CODE_POSTAL_SIEGE = QStringLiteral("1000");
    siege.LOCALITE_SIEGE = QStringLiteral("Bruxelles");
    TImplantation cooperant;
    cooperant.LIBELLE_ECOLE_COOPERANT = QStringLiteral("Coop");
    cooperant.ADRESSE_EC = QStringLiteral("Rue B 2");
    cooperant.CODE_POSTAL_EC = QStringLiteral("4000");
    cooperant.LOCALITE_EC = QStringLiteral("Liège");
    struct Cas
    {
        const char *nom;
        int type;
        const TImplantation *site;
        QStringList attendu;
    } cas[] = {
        {"siège", 5, &siege,
         {"NomEcoleOfficiel=Siège", "AdresseEcole=Rue A 1", "CodePostalEcole=1000", "CommuneEcole=Bruxelles"}},
        {"école coopérante", 5, &cooperant,
         {"NomEcoleCooperante=Coop", "AdresseEcoleCooperante=Rue B 2", "CodePostalEcoleCooperante=4000",
          "CommuneEcoleCooperante=Liège"}},
        {"autre type", 4, &siege, {}},
        {"implantation inconnue", 5, nullptr, {}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(ValeursImplantationAttestation(c.type, c.site), c.attendu);
    }
}

// Registers the schemas from a base class because C++ constructs bases in the order they are
// listed. Placed before EtudiantFixture, it has finished before the fixture's own constructor and
// SetUp run.
struct ImpressionDocumentsFirst
{
    ImpressionDocumentsFirst()
    {
        RegisterWordModelsSchema();
        RegisterAbsencesSchema();
    }
};

TEST(ImpressionEtudiantRegistre, OneHistoryLinePerYearAndCountryNames)
{
    // Enrolment falls in September of the given year, so two calls with the same year and
    // different days describe a class change within that school year.
    auto etude = [](int annee, int jour, const char *classe) {
        tEtudeEleve e;
        e.ANNEE_SCOLAIRE = annee;
        e.INSCRIPTION_DATE = TDateTime::EncodeDate(annee, 9, jour);
        e.CLASSE_CODE = QString::fromLatin1(classe);
        return e;
    };
    // Given newest first, with a class change during 2023.
    const auto lignes = HistoriqueAnneesClasses({etude(2024, 1, "3G"), etude(2023, 20, "2G B"),
                                                 etude(2023, 1, "2G A"), etude(2022, 1, "1G")});
    // Result runs oldest first, with one line per school year. Of the two 2023 records the earlier
    // enrolment wins: 1 September in "2G A" is kept and 20 September in "2G B" is dropped.
    const QList<QPair<QString, QString>> attendu{{"2022 - 2023", "1G"}, {"2023 - 2024", "2G A"}, {"2024 - 2025", "3G"}};
    EXPECT_EQ(lignes, attendu);

    // Codes are not all two letters long, and a code may equal its own name. An unknown or an
    // empty code gives an empty name, not an error.
    struct Cas
    {
        QString code, nom;
    } cas[] = {{"AF", "AFGHANISTAN"}, {"DZ", "ALGÉRIE"}, {"BE", "BELGIQUE"}, {"CHINE-TAIWAN", "TAIWAN"},
               {"REFUGIE ONU", "REFUGIE ONU"}, {"ZW", "ZIMBABWE"}, {"XX", ""}, {"", ""}};
    for (const Cas &c : cas)
        EXPECT_EQ(CountryNameOfCode(c.code), c.nom) << c.code.toStdString();
    // The name list is one entry longer than the code list, so the same index cannot be taken for
    // granted in both, and adding a country to only one of them breaks this check.
    EXPECT_EQ(CountryCodes().size() + 1, CountryNames().size());
}

// The order of the two bases matters: swapping them would build the fixture before the schemas are
// registered.
class ImpressionEtudiant : private ImpressionDocumentsFirst, public EtudiantFixture
{
protected:
    // The class holding the first pupil who left, with its present pupils.
    TClasse *ClasseAvecSortis(int &presents, int &tous)
    {
        TEleve *sorti = Pupil(school.leftIds.value(0));
        // On this path the two counters are left untouched, so callers must check the pointer
        // before using them.
        if (!sorti || !sorti->Classe)
            return nullptr;
        presents = tous = 0;
        // Walks the full class, struck-off pupils included; only those without the exit flag add
        // to presents, so tous minus presents is the number who left.
        for (int i = 0; i < sorti->Classe->NbEleves(); ++i) {
            ++tous;
            presents += sorti->Classe->GetEleve(i)->FlgSortie ? 0 : 1;
        }
        return sorti->Classe;
    }

    // GoogleTest builds a new fixture for each test, but the tree lives through all the cases of
    // one test. Tests with several builds clear it between them so that each count covers a single
    // build.
    QTreeWidget arbre;
};

TEST_F(ImpressionEtudiant, HistoryPageOffersOrientationAndIndexOneBeeps)
{
    {
        // The inner block saves the models and destroys this object before the main window is
        // made, so the window has to find them in storage.
        TModelesDocuments modeles;
        // Family 11 is the control: its model is stored like the other but must not turn up among
        // the letters offered later.
        for (int famille : {11, 12}) {
            auto *m = new TModeleDocument;
            m->Libelle = QStringLiteral("Modèle %1").arg(famille);
            m->Famille = std::uint8_t(famille);
            m->SousFamille = 1;
            m->SetLayout(QByteArray("docx"));
            QString refus;
            // An accepted model comes back as the same pointer; anything else means a refusal,
            // whose reason is printed with the failure.
            ASSERT_EQ(modeles.AddModele(m, &refus), m) << refus.toStdString();
        }
        modeles.Save();
    }
    MakeMain();
    // Stands in for the print assistant and records what it is offered. The form is never given a
    // pointer to it, so the offer has to reach it as an event.
    struct Assistant : QWidget
    {
        QList<QStringList> offres;
        QList<bool> choix;
        void customEvent(QEvent *e) override
        {
            if (const TPrintOfferMessage *o = TPrintOfferMessage::FromEvent(e)) {
                offres << o->Reports;
                // Folds the three choices into one flag, true as soon as one of them is offered.
                choix << (o->ChooseClasses || o->ChooseStudents || o->ChoosePeriod);
            }
        }
    } assistant;
    int bips = 0;
    // The hook outlives this test while the counter is a local captured by reference, so it has to
    // be cleared before the function ends.
    BipImpressionEtudiant() = [&bips] { ++bips; };

    ShowPage(form->TabHistorique);
    TWindowMessage demande(MSG_IMPRESSION);
    // sendEvent() handles the event before returning, so the recorded offers can be checked on the
    // next line without running an event loop.
    QApplication::sendEvent(form, &demande);
    ASSERT_EQ(assistant.offres.size(), 1);
    EXPECT_EQ(assistant.offres[0], QStringList{QStringLiteral("Attestation d'orientation")});
    EXPECT_FALSE(assistant.choix[0]);

    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    // The history page offers one document, so index 1 is out of range and only beeps, while index
    // 0 is the orientation certificate and shows its message. One beep and one box in total prove
    // that neither index does both.
    for (int index : {1, 0}) {
        TPrintChoiceMessage choix;
        choix.ReportIndex = index;
        QApplication::sendEvent(form, &choix);
    }
    EXPECT_EQ(bips, 1);
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].text, kOrientationIndisponible);

    // The meals page offers nothing while its documents are not there.
    ShowPage(form->TabRepas);
    QApplication::sendEvent(form, &demande);
    // Still one offer: an empty page sends no message at all, not a message with an empty list.
    EXPECT_EQ(assistant.offres.size(), 1);
    ShowPage(form->TabDonneeGenerale);
    QApplication::sendEvent(form, &demande);
    ASSERT_EQ(assistant.offres.size(), 2);
    // The letters for unpaid fees are the models of family 12 only.
    ASSERT_EQ(assistant.offres[1].size(), kDocPremierCourrier + 1);
    EXPECT_EQ(assistant.offres[1].constLast(), QStringLiteral("Modèle 12"));
    EXPECT_TRUE(assistant.choix[1]);
    BipImpressionEtudiant() = nullptr;
}

TEST_F(ImpressionEtudiant, ClassSelectionAndIdentificationListFollowStruckOffSetting)
{
    MakeMain();
    int presents = 0, tous = 0;
    TClasse *classe = ClasseAvecSortis(presents, tous);
    ASSERT_NE(classe, nullptr);
    // Without at least one struck-off pupil the two settings would give the same counts and the
    // loop would prove nothing.
    ASSERT_LT(presents, tous);
    const QString cle = classe->CleClasse;
    const int choisi = school.studentIds.value(0);
    for (bool afficheSortis : {false, true}) {
        SCOPED_TRACE(afficheSortis);
        const int attendu = afficheSortis ? tous : presents;
        // The selection joins a pupil ticked alone with the pupils of a ticked class. The unknown
        // key is there to show that it adds no class and no null entry.
        const TSelectionImpression s = SelectionImpressionEtudiant(
            *main->Ecole(), {QString::number(choisi)}, {cle, QStringLiteral("inconnue")}, afficheSortis);
        // The individually ticked pupil comes first, then the class: with 20 present and 22 in
        // all, the sizes are 21 and 23.
        ASSERT_EQ(s.Eleves.size(), 1 + attendu);
        EXPECT_EQ(s.Eleves[0]->ELEVE_ID, choisi);
        EXPECT_EQ(s.Classes, QList<TClasse *>{classe});

        arbre.clear();
        // An empty return means the list was built; a refusal comes back as its text. The tree has
        // one top node per class and one child per pupil.
        EXPECT_TRUE(ConstruitListeIdentification(&arbre, *main->Ecole(), {cle}, afficheSortis).isEmpty());
        ASSERT_EQ(arbre.topLevelItemCount(), 1);
        const QTreeWidgetItem *nc = arbre.topLevelItem(0);
        EXPECT_EQ(ChampImpression(nc, QStringLiteral("Classe")), classe->GetLibelle());
        ASSERT_EQ(nc->childCount(), attendu);
        const TEleve *premier = classe->GetEleve(0);
        // Only with struck-off pupils shown is the first child sure to be the class's first pupil;
        // otherwise that pupil may have been filtered out.
        if (afficheSortis) {
            EXPECT_EQ(ChampImpression(nc->child(0), QStringLiteral("Nom")), premier->NOM.toUpper());
            EXPECT_EQ(ChampImpression(nc->child(0), QStringLiteral("Matricule")), premier->GetMatricule());
        }
    }
    arbre.clear();
    EXPECT_EQ(ConstruitListeIdentification(&arbre, *main->Ecole(), {}, false),
              QStringLiteral("Ce document n'est disponible que pour une sélection de classe."));
    EXPECT_EQ(arbre.topLevelItemCount(), 0);
}

TEST_F(ImpressionEtudiant, AttestationsKeepPupilsByStatus)
{
    MakeMain();
    TEleve *present = Pupil(school.studentIds.value(0));
    TEleve *sorti = Pupil(school.leftIds.value(0));
    TEleve *libre = Pupil(school.studentIds.value(1));
    ASSERT_TRUE(present && sorti && libre);
    ASSERT_FALSE(present->FlgSortie);
    ASSERT_TRUE(sorti->FlgSortie);
    // The record is copied, changed and set back, since edits to the local copy alone would not
    // reach the pupil. Clearing the exit date matters for the open-ended free period checked at
    // the end.
    tEtudeEleve etude = libre->GetEtude();
    etude.FlgDateLibre = true;
    etude.DATE_LIBRE = main->Ecole()->GetDateDebutAnnee() + 30.0;
    etude.DATE_SORTIE = TDateTime();
    libre->SetEtude(etude);
    TValeursEcole valeurs = LitValeursEcole();
    // Day 60 of the year lies after the free period's start on day 30, so the pupil is already
    // free on the day of printing.
    const TDateTime aujourdhui = main->Ecole()->GetDateDebutAnnee() + 60.0;
    // Half-days missed before the enrolment count in the total only.
    Exec(QStringLiteral("UPDATE INFO_ELEVE SET ABSENCE_INIT = 3 WHERE ELEVE_ID = %1").arg(sorti->ELEVE_ID));
    const tEtudeEleve etudeSorti = sorti->GetEtude();
    // Expected school total, counted from enrolment to exit. The partial attestation prints it as
    // TotAbsEcole and adds the initial 3 for TotAbs, so 5 would give 5 and 8.
    const int ecole =
        sorti->GetAbsences()->CountHalfDaysUnjustified(etudeSorti.INSCRIPTION_DATE, etudeSorti.DATE_SORTIE);
    struct Cas
    {
        const char *nom;
        TAttestation sorte;
        const TEleve *garde;
        QString modele;
    } cas[] = {
        {"régulière", TAttestation::Reguliere, present, "AttestationFrequentationReguliere"},
        {"partielle", TAttestation::Partielle, sorti, "AttestationFrequentationPartielle"},
        {"libre", TAttestation::Libre, libre, "AttestationFrequentationLibre"},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        arbre.clear();
        // Each pupil is passed twice. The single node expected afterwards therefore proves two
        // things: the other two statuses are filtered out and the duplicate is dropped.
        const TAttestationConstruite a = ConstruitAttestation(&arbre, c.sorte, false, true, {present, sorti, libre, present, sorti, libre},
                                                              *main->Ecole(), valeurs, aujourdhui);
        EXPECT_EQ(a.NomModele, c.modele);
        ASSERT_TRUE(a.Refus.isEmpty()) << a.Refus.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(a.Avertissement.isEmpty());
        ASSERT_EQ(arbre.topLevelItemCount(), 1);
        EXPECT_EQ(ChampImpression(arbre.topLevelItem(0), QStringLiteral("PrenomEleve")), c.garde->PRENOM);
        // The head's name belongs to the document as a whole, so it is looked up in the variables
        // and not in the pupil's node.
        EXPECT_TRUE(a.Variables.contains(QStringLiteral("NomDirection=") + valeurs.DirNom));
        if (c.sorte == TAttestation::Partielle) {
            EXPECT_EQ(ChampImpression(arbre.topLevelItem(0), QStringLiteral("TotAbsEcole")), QString::number(ecole));
            EXPECT_EQ(ChampImpression(arbre.topLevelItem(0), QStringLiteral("TotAbs")), QString::number(ecole + 3));
        }
    }
    arbre.clear();
    // No pupil fits here: the tree stays empty and a warning explains why, yet the model name is
    // still filled in. An empty tree, not an empty name, shows that there is nothing to print.
    const TAttestationConstruite seul =
        ConstruitAttestation(&arbre, TAttestation::Libre, true, false, {present}, *main->Ecole(), valeurs, aujourdhui);
    EXPECT_EQ(seul.NomModele, QStringLiteral("AttestationFrequentationLibreAbsenceCEFA"));
    EXPECT_TRUE(seul.Avertissement.startsWith(QStringLiteral("Seul les élèves libres")));
    EXPECT_EQ(arbre.topLevelItemCount(), 0);

    // No exit date: the free period runs to the year's end, attested today.
    arbre.clear();
    ConstruitAttestation(&arbre, TAttestation::Libre, false, false, {libre}, *main->Ecole(), valeurs, aujourdhui);
    ASSERT_EQ(arbre.topLevelItemCount(), 1);
    const QTreeWidgetItem *n = arbre.topLevelItem(0);
    // The sentence runs from the first free day to the year's end, as no exit date closes it.
    EXPECT_EQ(ChampImpression(n, QStringLiteral("TexteEleveLibre")),
              QStringLiteral("-         d'élève régulièrement inscrit, du ") + FormatDateLong(etude.DATE_LIBRE) +
                  QStringLiteral(" au ") + FormatDateLong(main->Ecole()->GetDateFinAnnee()));
    EXPECT_EQ(ChampImpression(n, QStringLiteral("DateFinAttestation")), FormatDateLong(aujourdhui));
    // DateLibre prints the day before the free period: with a start on day 30 it shows day 29,
    // while the attestation itself ends on day 60, today.
    EXPECT_EQ(ChampImpression(n, QStringLiteral("DateLibre")), FormatDateLong(etude.DATE_LIBRE - 1.0));
}

TEST_F(ImpressionEtudiant, RegisterBookNumbersPresentPupilsAcrossClasses)
{
    MakeMain();
    int presents = 0, tous = 0;
    TClasse *avecSortis = ClasseAvecSortis(presents, tous);
    TEleve *changeur = Pupil(school.classChangerId);
    ASSERT_TRUE(avecSortis && changeur && changeur->Classe);
    // Two different classes are needed, since the numbering is checked as it passes from one to
    // the next.
    ASSERT_NE(changeur->Classe, avecSortis);
    int presentsChangeur = 0;
    for (int i = 0; i < changeur->Classe->NbEleves(); ++i)
        presentsChangeur += changeur->Classe->GetEleve(i)->FlgSortie ? 0 : 1;

    TReportDataTree arbreRegistre;
    // The unknown key sits between two real ones, so a node left empty for it would shift the
    // second class away from Node(1).
    EXPECT_TRUE(ConstruitRegistreMatricule(arbreRegistre, *main->Ecole(),
                                           {avecSortis->CleClasse, QStringLiteral("inconnue"),
                                            changeur->Classe->CleClasse})
                    .isEmpty());
    ASSERT_EQ(arbreRegistre.Count(), 2);
    EXPECT_EQ(arbreRegistre.Node(0).LineCount(), presents);
    EXPECT_EQ(arbreRegistre.Node(1).LineCount(), presentsChangeur);
    EXPECT_TRUE(arbreRegistre.Node(0).Values.contains(
        QStringLiteral("AnneeScolaire=%1-%2").arg(school.year).arg(school.year + 1)));
    int attendu = 0;
    QStringList ligneChangeur;
    for (int n = 0; n < 2; ++n)
        for (const TReportDataLine &l : arbreRegistre.Node(n).Lines()) {
            // Numbering runs on from class to class and does not restart: if the first class ends
            // at 20, the second starts at 21. The counter goes up for each line, so a gap or a
            // repeat fails here.
            EXPECT_TRUE(l.Values.contains(QStringLiteral("Numero=%1").arg(++attendu)));
            // Matches on first name and upper-case surname together, as either alone could belong
            // to another pupil.
            if (l.Values.contains(QStringLiteral("PrenomEleve=") + changeur->PRENOM) &&
                l.Values.contains(QStringLiteral("NomEleve=") + changeur->NOM.toUpper()))
                ligneChangeur = l.Values;
        }
    // The class change within the year gives one history line.
    ASSERT_FALSE(ligneChangeur.isEmpty());
    // The history writes the year with spaces around the dash, unlike the AnneeScolaire value of
    // the class node, which has none.
    EXPECT_TRUE(ligneChangeur.contains(QStringLiteral("AnScolaireHis1=%1 - %2").arg(school.year).arg(school.year + 1)));
    EXPECT_FALSE(ligneChangeur.filter(QStringLiteral("AnScolaireHis2=")).size() > 0);

    TReportDataTree vide;
    // Without any class the builder returns its refusal and leaves the tree empty.
    EXPECT_TRUE(ConstruitRegistreMatricule(vide, *main->Ecole(), {}).startsWith(
        QStringLiteral("Ce rapport concerne uniquement les classes.")));
    EXPECT_EQ(vide.Count(), 0);
}

TEST_F(ImpressionEtudiant, AccessLetterRefusals)
{
    MakeMain();
    TEleve *avec = Pupil(school.studentIds.value(0));
    TEleve *sans = Pupil(school.studentIds.value(1));
    TEleve *sans2 = Pupil(school.studentIds.value(2));
    ASSERT_TRUE(avec && sans && sans2);
    // Only this pupil is given a password; the refusal cases depend on the other two having none.
    avec->EnableMailPassword(true);
    ASSERT_FALSE(avec->GetMailPassword().isEmpty());
    struct Cas
    {
        const char *nom;
        QList<TEleve *> eleves;
        // Start of the expected refusal; empty means the letter must be built. The wording depends
        // on how many pupils were passed: none, one or several.
        QString debut;
        int noeuds;
    } cas[] = {
        {"aucun élève", {}, "Veuillez cocher", 0},
        {"un élève sans accès", {sans}, "Cet élève ne possède aucun accès", 0},
        {"deux élèves sans accès", {sans, sans2}, "Aucun élève possédant un accès", 0},
        {"un élève avec accès parmi d'autres", {sans, avec, sans2}, "", 1},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        arbre.clear();
        const QString refus = ConstruitLettreAcces(&arbre, c.eleves, TDateTime::EncodeDate(2025, 1, 6));
        EXPECT_EQ(refus.isEmpty(), c.debut.isEmpty());
        if (!c.debut.isEmpty())
            EXPECT_TRUE(refus.startsWith(c.debut)) << refus.toStdString();
        ASSERT_EQ(arbre.topLevelItemCount(), c.noeuds);
    }
    const QTreeWidgetItem *n = arbre.topLevelItem(0);
    // The field names speak of a teacher, but in this letter they carry the pupil's password and
    // upper-case surname.
    EXPECT_EQ(ChampImpression(n, QStringLiteral("MotPasseProf")), avec->GetMailPassword());
    EXPECT_EQ(ChampImpression(n, QStringLiteral("NomProfesseur")), avec->NOM.toUpper());
}

TEST_F(ImpressionEtudiant, UnpaidLettersFollowTheLibraryFeeForSubFamilyOne)
{
    MakeMain();
    TEleve *paye = Pupil(school.studentIds.value(0));
    TEleve *impaye = Pupil(school.studentIds.value(1));
    ASSERT_TRUE(paye && impaye);
    // Both states are set explicitly, so the result does not depend on what the fixture's data
    // holds.
    paye->SetBiblioPaye(true);
    impaye->SetBiblioPaye(false);
    const QString idPaye = QString::number(paye->ELEVE_ID), idImpaye = QString::number(impaye->ELEVE_ID);
    struct Cas
    {
        const char *nom;
        QList<TEleve *> eleves;
        // Only sub-family 1 looks at the library fee and drops those who paid; with any other
        // value tested here, 0, everyone passed in is kept.
        int sousFamille;
        QStringList attendu;
    } cas[] = {
        {"sous-famille 1", {paye, impaye}, 1, {idImpaye}},
        {"sous-famille 1, tous payés", {paye}, 1, {}},
        {"autre sous-famille", {paye, impaye}, 0, {idPaye, idImpaye}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        // The result is a list of pupil ids as text, in the order the pupils were passed; when all
        // have paid it is simply empty.
        EXPECT_EQ(ElevesCourrierImpayes(c.eleves, c.sousFamille), c.attendu);
    }
}

} // namespace
