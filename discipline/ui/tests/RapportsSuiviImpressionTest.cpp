// The printed follow-up history: its data tree and the page it prints.
#include "discipline/ui/RapportsSuiviImpression.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "discipline/Class_InfosApprentissage.h"
#include "discipline/DisciplineSchema.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapport.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/report/ReportEngine.h"
#include "shell/WindowMessages.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QTreeWidget>
#include <memory>

namespace {
// Registration happens in the constructor, so declaring an object of this type, or deriving from
// it, is enough to have both schemas registered before whatever is built next.
struct SchemaImpressionSuivi
{
    SchemaImpressionSuivi()
    {
        RegisterDemoSchema();
        RegisterDisciplineSchema();
    }
};
} // namespace

TEST(RapportsSuiviImpression, TreeAndPageOfTheHistory)
{
    // The order of these locals matters: the schemas are registered before the data module and the
    // school fixture are built. Locals are destroyed in reverse, so the globals snapshot outlives
    // the data module and the school.
    const SchemaImpressionSuivi schema;
    GlobalsSnapshot globals;
    TestDataModule env;
    const SchoolFixtureResult school = BuildSchoolFixture({4, 0, 2024});
    TEcole ecole(QStringLiteral("0"), 2024, QString(), false, TDateTime(), std::nullopt, false);
    TEleve *eleve = ecole.GetEleveById(school.studentIds.constFirst());
    ASSERT_NE(eleve, nullptr);
    // The first row has every column filled. The second leaves the first and third columns empty,
    // to show that a row without a date is still kept in the tree.
    const QList<TLigneHistoriqueSuivi> lignes = {
        {"45570", "3", "05/10/2024", "Contact PMS", "Rendez-vous"},
        {"", "40", "", "Email envoyé", "Jamais envoyé"},
    };
    // The tree is declared before the report built on it, so the report is destroyed first.
    QTreeWidget arbre;
    const std::unique_ptr<TRapport> rapport = ConstruitRapportSuivi(
        &arbre, *eleve, lignes,
        {QStringLiteral("AnneeScolaire=2024 - 2025"), QStringLiteral("NomEcole=Athénée"),
         QStringLiteral("DateJour=16/12/2026"), QStringLiteral("Titre=Suivi scolaire")});
    ASSERT_EQ(arbre.topLevelItemCount(), 1);
    QTreeWidgetItem *racine = arbre.topLevelItem(0);
    EXPECT_EQ(racine->text(0), eleve->GetNomPrenom());
    // ReportItemFields gives the values attached to a tree item as "name=value" strings, which is
    // the form the checks below compare.
    const QStringList champs = ReportItemFields(racine);
    EXPECT_TRUE(champs.contains(QStringLiteral("NomEleve=") + eleve->GetNomPrenom()));
    EXPECT_TRUE(champs.contains(QStringLiteral("Classe=") + eleve->Classe->GetLibelle()));
    EXPECT_TRUE(champs.contains(QStringLiteral("Age=") + QString::number(eleve->GetAge())));
    ASSERT_EQ(racine->childCount(), 2);
    // A child's label is the second column of its row: "3" for the first row, not the "45570"
    // before it.
    EXPECT_EQ(racine->child(0)->text(0), QStringLiteral("3"));
    // Comparing the whole list fixes the names, their order and their number. An empty date stays
    // as "Date=" instead of being dropped.
    EXPECT_EQ(ReportItemFields(racine->child(1)),
              (QStringList{"Date=", "Action=Email envoyé", "Detail=Jamais envoyé"}));
    // The report's name does not follow the "Titre" variable: the protocol test passes another
    // title and still expects this same name.
    EXPECT_EQ(rapport->Name(), QStringLiteral("Suivi scolaire"));

    // The page list is read with front() below, so a failed preparation has to stop the test here,
    // with the engine's own error text.
    ASSERT_TRUE(rapport->Report().Prepare()) << rapport->Report().ErrorText().toStdString();
    // The texts of the first page are joined with a bar. None of the expected strings holds one,
    // so a match cannot run across two separate texts.
    const QString page = rapport->Report().Pages().front().Texts().join(QLatin1Char('|'));
    // These strings join a printed caption to a supplied value: "AnneeScolaire=2024 - 2025" has to
    // come out as "Année Scolaire 2024 - 2025". Their order on the page is not checked.
    for (const QString &attendu : QStringList{
             QStringLiteral("Athénée"), QStringLiteral("Année Scolaire 2024 - 2025"),
             QStringLiteral("Edition du 16/12/2026"),
             QString(QStringLiteral("Classe : ") + eleve->Classe->GetLibelle()), QStringLiteral("05/10/2024"),
             QStringLiteral("Contact PMS"), QStringLiteral("Rendez-vous"), QStringLiteral("Jamais envoyé")})
        EXPECT_TRUE(page.contains(attendu)) << attendu.toStdString() << " in " << page.toStdString();
    // The birth line agrees with the pupil's sex. The search below includes " le " after the word,
    // because "Né" alone would also be found inside "Née".
    const QString ne = eleve->GetInfo().SEXE_TYPE.startsWith(QLatin1Char('F')) ? QStringLiteral("Née")
                                                                               : QStringLiteral("Né");
    EXPECT_TRUE(
        page.contains(ne + QStringLiteral(" le ") +
                      eleve->NAISSANCE_DATE.ToDateTime().date().toString(QStringLiteral("dd/MM/yyyy"))))
        << page.toStdString();
}

// The print request: a warning and no offer without a pupil; with one, both
// reports offered in order with the pupil and the sender.
TEST(RapportsSuiviImpression, OfferNeedsAPupil)
{
    // Collects the print offers. It is not passed to OffreImpressionSuivi, so an offer has to
    // reach it as a custom event while it exists as a top-level widget.
    struct Recepteur : QWidget
    {
        QList<QPair<QStringList, int>> offres;
        QObject *expediteur = nullptr;
        void customEvent(QEvent *event) override
        {
            // FromEvent yields null for an event that is not a print offer, and such events are
            // ignored.
            if (const TPrintOfferMessage *o = TPrintOfferMessage::FromEvent(event)) {
                offres.append({o->Reports, o->SelectedId});
                expediteur = o->Sender;
                // The pupil is already chosen when the offer is made, so the offer must not ask
                // for classes, students, a period, teachers or staff.
                EXPECT_FALSE(o->ChooseClasses || o->ChooseStudents || o->ChoosePeriod || o->ChooseTeachers ||
                             o->ChooseStaff);
            }
        }
    } recepteur;
    QWidget fenetre;
    // A pupil built from a year alone, with an identifier set by hand, is enough here: the offer
    // is expected to carry that identifier and no database is set up.
    TEleve eleve(2024);
    eleve.ELEVE_ID = 77;
    const struct
    {
        const char *nom;
        const TEleve *eleve;
        QStringList boites;
        int offres;
    } cas[] = {
        {"no pupil", nullptr, {QStringLiteral("Veuillez sélectionner un élève au préalable.")}, 0},
        {"pupil", &eleve, {}, 1},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        // The receiver is shared by the cases, so its list is emptied before each one. The sender
        // is left as it was, since it is read after an expected offer only.
        recepteur.offres.clear();
        // The responder lives for one case and answers Ok to the boxes, so nothing waits for a
        // user and the texts shown belong to that case.
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        // The return value tells whether an offer was made: false for the null pupil, true for the
        // other.
        EXPECT_EQ(OffreImpressionSuivi(&fenetre, c.eleve), c.offres == 1);
        QStringList vues;
        for (const MessageRequest &b : boites.Shown())
            vues << b.text;
        EXPECT_EQ(vues, c.boites);
        // This has to be an assertion that stops the test, because offres[0] is read just below.
        ASSERT_EQ(int(recepteur.offres.size()), c.offres);
        if (c.offres) {
            // The position in this list is the number of the report: the protocol is at index 1,
            // the value the preview test passes to ImprimeRapportSuivi to print it.
            EXPECT_EQ(
                recepteur.offres[0].first,
                (QStringList{"Suivi scolaire", QStringLiteral("Protocole des aménagements raisonnables")}));
            EXPECT_EQ(recepteur.offres[0].second, 77);
            EXPECT_EQ(recepteur.expediteur, &fenetre);
        }
    }
}

namespace {
// The school's settings the protocol prints, and a pupil with a known first
// responsable.
struct ProtocoleFixture : SchemaImpressionSuivi
{
    // The schema base is built before these members, then they follow in declaration order: data
    // module, school rows, then the TEcole that looks pupils up. Moving one above what it depends
    // on would break the set-up.
    GlobalsSnapshot globals;
    TestDataModule env;
    SchoolFixtureResult school = BuildSchoolFixture({4, 0, 2024});
    TEcole ecole{QStringLiteral("0"), 2024, QString(), false, TDateTime(), std::nullopt, false};
    // A plain pointer obtained from ecole and not deleted here. It stays null when the lookup
    // fails.
    TEleve *eleve = nullptr;

    // A constructor cannot use the ASSERT macros, which return a value-less result from a void
    // function. It returns early instead, and each test using the fixture checks eleve before
    // going further.
    ProtocoleFixture()
    {
        // The official name and the short name differ on purpose. The protocol's own "NomEcole"
        // must be the official one, while the page header prints the short one passed by
        // Variables, so a mix-up of the two shows.
        GlobalParams.NOM_OFFIC = QStringLiteral("Athénée royal de Valdurix");
        GlobalParams.NOM_ECOLE = QStringLiteral("AR Valdurix");
        GlobalParams.ADRS_ECOLE = QStringLiteral("Rue Haute 5");
        GlobalParams.CP_ECOLE = QStringLiteral("5000");
        GlobalParams.LOCA_ECOLE = QStringLiteral("Namur");
        GlobalParams.TEL_ECOLE = QStringLiteral("081 22 33 44");
        GlobalParams.DIR_NOM = QStringLiteral("MARTIN");
        GlobalParams.DIR_PRENOM = QStringLiteral("Anne");
        GlobalParams.FASE = QStringLiteral("1234");
        eleve = ecole.GetEleveById(school.studentIds.constFirst());
        if (!eleve)
            return;
        // The address is edited in a local copy, and the changes reach the pupil through
        // SetAdresse at the end.
        tAdresseEleve a = eleve->GetAdresse();
        a.ADRESSE = QStringLiteral("Rue Basse");
        a.NUMERO = QStringLiteral("7");
        a.NUM_BOITE.clear();
        a.CODE_POSTAL = QStringLiteral("5100");
        a.LOCALITE = QStringLiteral("Jambes");
        a.NOM_RESP = QStringLiteral("DUPONT");
        a.PRENOM_RESP = QStringLiteral("Marc");
        a.QUALITE_RESP = QStringLiteral("Père");
        a.TEL_DOMICILE = QStringLiteral("081 11 11 11");
        eleve->SetAdresse(a);
    }
    // Replaces the three numbers together and leaves the rest of the address as it was, so a case
    // cannot inherit a number from the one before.
    void Telephones(const QString &domicile, const QString &gsm, const QString &bureau)
    {
        tAdresseEleve a = eleve->GetAdresse();
        a.TEL_DOMICILE = domicile;
        a.TEL_GSM = gsm;
        a.TEL_BUREAU = bureau;
        eleve->SetAdresse(a);
    }
    QStringList Variables() const
    {
        return {QStringLiteral("AnneeScolaire=2024 - 2025"), QStringLiteral("NomEcole=AR Valdurix"),
                QStringLiteral("DateJour=16/12/2026"),
                QStringLiteral("Titre=Protocole des aménagements raisonnables")};
    }
};

// Returns the value of the first field with that name. Cutting at the first "=" keeps later ones:
// "A=b=c" gives "b=c". The marker returned for a missing field differs from the empty string of a
// field like "ContactPhare=", so the two situations are not confused.
QString ValeurProtocoleTest(const QStringList &champs, const QString &nom)
{
    for (const QString &c : champs)
        if (c.section(QLatin1Char('='), 0, 0) == nom)
            return c.section(QLatin1Char('='), 1);
    return QStringLiteral("<absent>");
}

// Lists the bands in the order visited, merging consecutive steps of one band. Steps A, A, B, A
// give A, B, A, so a band that comes back later is still seen.
QStringList BandesProtocoleTest(const TReportWalk &walk)
{
    QStringList r;
    for (const TReportWalkStep &s : walk.Steps())
        if (r.isEmpty() || r.last() != s.band)
            r << s.band;
    return r;
}
} // namespace

// The root holds the pupil's, the responsable's and the school's values, then
// the record's; the study year comes from the grid code, else the class.
TEST(RapportsSuiviImpression, ProtocolTreeValues)
{
    ProtocoleFixture f;
    ASSERT_NE(f.eleve, nullptr);
    ASSERT_NE(f.eleve->Classe, nullptr);
    TInfoApprentissage info;
    // Two columns are filled. The others stay empty, which lets the table below check both a
    // filled and an empty value.
    info.SetTexte(QStringLiteral("MEDICAL_DENOMINATION"), QStringLiteral("Clinique Saint-Luc"));
    info.SetTexte(QStringLiteral("AMENAGEMENT_MATERIEL"), QStringLiteral("Ordinateur"));
    // With this grid code the expected year is "septième année qualifiante", whatever level the
    // pupil's class has.
    f.eleve->CLASSE_CODE = QStringLiteral("T33");
    QTreeWidget arbre;
    RemplitArbreProtocole(&arbre, *f.eleve, &info);
    ASSERT_EQ(arbre.topLevelItemCount(), 1);
    const QTreeWidgetItem *racine = arbre.topLevelItem(0);
    EXPECT_EQ(racine->text(0), f.eleve->GetNomPrenom());
    EXPECT_EQ(racine->childCount(), 0);
    const QStringList champs = ReportItemFields(racine);
    const QString adresse = f.eleve->GetAdresseComplete();
    // The expected address below comes from the same pupil method, so this first makes sure that
    // it really holds the street set by the fixture.
    ASSERT_TRUE(adresse.contains(QStringLiteral("Rue Basse"))) << adresse.toStdString();
    // "Modalite" joins a heading and its text with blank lines. Only the material adjustments are
    // filled in, so no heading for another kind may appear in the value.
    const struct
    {
        const char *nom;
        QString valeur;
    } attendus[] = {
        {"NomEleve", f.eleve->GetNomPrenom()},
        {"DateNaissance", f.eleve->NAISSANCE_DATE.ToDateTime().date().toString(QStringLiteral("dd/MM/yyyy"))},
        {"AnneeEtude", QStringLiteral("septième année qualifiante")},
        {"ClasseEleve", f.eleve->Classe->GetLibelle()},
        {"NomResponsable", QStringLiteral("DUPONT Marc")},
        {"QualiteResponsable", QStringLiteral("Père")},
        {"AdresseResponsable", adresse + QStringLiteral(" - 5100 Jambes")},
        {"TelResponsable", QStringLiteral("081 11 11 11")},
        {"NomEcole", QStringLiteral("Athénée royal de Valdurix")},
        {"NomEcoleOfficiel", QStringLiteral("Athénée royal de Valdurix")},
        {"AdresseEcole", QStringLiteral("Rue Haute 5 - 5000 Namur")},
        {"TelEcole", QStringLiteral("081 22 33 44")},
        {"DirectionEcole", QStringLiteral("MARTIN Anne")},
        {"FaseEcole", QStringLiteral("1234")},
        {"NomMedical", QStringLiteral("Clinique Saint-Luc")},
        {"ContactPhare", QString()},
        {"Modalite", QStringLiteral("Aménagements matériels et limites :\r\n\r\nOrdinateur\r\n\r\n")},
    };
    for (const auto &a : attendus)
        EXPECT_EQ(ValeurProtocoleTest(champs, QLatin1String(a.nom)), a.valeur) << a.nom;
    // The fourteen fields from "NomEleve" to "FaseEcole" plus those of the record make up the
    // whole list, so an extra or repeated field fails here even though the table does not name it.
    EXPECT_EQ(champs.size(), 14 + ValeursProtocole(&info).size());

    // Without a known grid code, the class's study year in words.
    f.eleve->CLASSE_CODE.clear();
    // Level 4 gives "quatrième année", with no "qualifiante" after it. The values are asked for
    // directly, without filling a tree.
    f.eleve->Classe->Niveau = 4;
    f.eleve->Classe->TypeEnseignement = 5;
    EXPECT_EQ(ValeurProtocoleTest(ValeursEleveProtocole(*f.eleve), QStringLiteral("AnneeEtude")),
              QStringLiteral("quatrième année"));
}

// The responsable's telephone: the first number held, private line first.
TEST(RapportsSuiviImpression, ProtocolResponsablePhone)
{
    ProtocoleFixture f;
    ASSERT_NE(f.eleve, nullptr);
    // In the third case the private number is two spaces and counts as not held, so the office
    // number is taken. In the last one the field must still exist with an empty value, since a
    // missing one would read as "<absent>".
    const struct
    {
        const char *domicile, *gsm, *bureau, *attendu;
    } cas[] = {
        {"081 11 11 11", "0470 22 22 22", "02 333 33 33", "081 11 11 11"},
        {"", "0470 22 22 22", "02 333 33 33", "0470 22 22 22"},
        {"  ", "", "02 333 33 33", "02 333 33 33"},
        {"", "", "", ""},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(std::string(c.domicile) + "/" + c.gsm + "/" + c.bureau);
        f.Telephones(QString::fromUtf8(c.domicile), QString::fromUtf8(c.gsm), QString::fromUtf8(c.bureau));
        EXPECT_EQ(ValeurProtocoleTest(ValeursEleveProtocole(*f.eleve), QStringLiteral("TelResponsable")),
                  QString::fromUtf8(c.attendu));
    }
}

// The walk: a partner block prints only when its partner is filled in (by
// name for the medical three, by contact for the AVIQ and PHARE); the header
// takes the variables and the logo; the last block ends with "Modalite".
TEST(RapportsSuiviImpression, ProtocolPagePartnerBlocks)
{
    ProtocoleFixture f;
    ASSERT_NE(f.eleve, nullptr);
    // One plain colour makes the logo recognisable later from a single pixel.
    QImage logo(8, 8, QImage::Format_RGB32);
    logo.fill(Qt::red);
    GlobalParams.Logo = logo;
    // In the second case the PHARE has a name but no contact, so its block must stay out, whereas
    // the AVIQ has a contact and prints. The third case gives the PHARE a contact without a name,
    // and it prints.
    const struct
    {
        const char *nom;
        QList<QPair<QString, QString>> textes;
        QStringList imprimes;
    } cas[] = {
        {"none", {}, {}},
        {"medical and aviq",
         {{"MEDICAL_DENOMINATION", "Clinique"},
          {"AVIQ_DENOMINATION", "AVIQ Namur"},
          {"AVIQ_CONTACT", "Mme Leroy"},
          {"AVIQ_RESPONSABLE", "M. Durand"},
          {"PHARE_DENOMINATION", "PHARE sans contact"},
          {"AMENAGEMENT_PEDA", "Temps supplémentaire"}},
         {"PartenaireMedical", "PartenaireAviq"}},
        {"paramedical, psycho and phare",
         {{"PARAMEDICAL_DENOMINATION", "Logopède"},
          {"PSYCHOMEDICAL_DENOMINATION", "Centre PMS"},
          {"PHARE_CONTACT", "M. Petit"}},
         {"PartenaireParaMedical", "PartenairePsychoMedical", "PartenairePhare"}},
    };
    // Listed in page order, because the same list is compared with the bands visited further down.
    const QStringList partenaires{"PartenaireMedical", "PartenaireParaMedical", "PartenairePsychoMedical",
                                  "PartenaireAviq", "PartenairePhare"};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        // A new record for each case, so texts of the previous partners do not carry over.
        TInfoApprentissage info;
        for (const auto &[colonne, texte] : c.textes)
            info.SetTexte(colonne, texte);
        QTreeWidget arbre;
        const std::unique_ptr<TRapport> rapport =
            ConstruitRapportProtocole(&arbre, *f.eleve, &info, f.Variables());
        EXPECT_EQ(rapport->Name(), QStringLiteral("Suivi scolaire"));
        // The walk is switched on before Prepare, because the steps read below are those of that
        // preparation.
        rapport->Walk().SetEnabled(true);
        ASSERT_TRUE(rapport->Report().Prepare()) << rapport->Report().ErrorText().toStdString();
        const QString page = rapport->Report().Pages().front().Texts().join(QLatin1Char('|'));
        // Every block's band is visited; only the filled ones lay out their
        // views (the fax line is asked by no condition).
        QStringList imprimes;
        for (const QString &p : partenaires) {
            bool vue = false;
            // "Partenaire" has ten letters, so mid(10) keeps the suffix: "PartenaireMedical" leads
            // to the value "FaxMedical". A block counts as printed once one of its steps has asked
            // for that value.
            for (const TReportWalkStep &s : rapport->Walk().StepsOf(p))
                vue = vue || s.Asked(QStringLiteral("Fax") + p.mid(10));
            if (vue)
                imprimes << p;
        }
        EXPECT_EQ(imprimes, c.imprimes) << page.toStdString();
        // Each caption must be there exactly when its block is expected, so these lines check
        // presence in some cases and absence in the others.
        EXPECT_EQ(page.contains(QStringLiteral("Partenaire médical")),
                  c.imprimes.contains("PartenaireMedical"));
        EXPECT_EQ(page.contains(QStringLiteral("Service PHARE")), c.imprimes.contains("PartenairePhare"));
        EXPECT_EQ(page.contains(QStringLiteral("Directeur(trice) ou son représentant : M. Durand")),
                  c.imprimes.contains("PartenaireAviq"));
        EXPECT_FALSE(page.contains(QStringLiteral("PHARE sans contact")));

        const QStringList bandes = BandesProtocoleTest(rapport->Walk());
        // The sequence is cut by position: three bands for header, pupil and school, five for the
        // partners, then the rest from index 8. Taking the whole rest means that no band may
        // follow "Signature".
        EXPECT_EQ(bandes.mid(0, 3), (QStringList{"EnTete", "Eleve", "Ecole"}))
            << bandes.join(' ').toStdString();
        EXPECT_EQ(bandes.mid(3, 5), partenaires);
        EXPECT_EQ(bandes.mid(8), (QStringList{"Accord", "Signature"}));
        const QVector<TReportWalkStep> accord = rapport->Walk().StepsOf(QStringLiteral("Accord"));
        ASSERT_FALSE(accord.isEmpty());
        // Just the educational adjustments are ever filled in these cases, hence the two empty
        // arguments. For the cases without that text the expected value is built from three empty
        // ones.
        EXPECT_EQ(accord.first().Value(QStringLiteral("Modalite")),
                  ModaliteProtocole(QString(), QString(), info.Texte(QStringLiteral("AMENAGEMENT_PEDA"))));
        const QVector<TReportWalkStep> tete = rapport->Walk().StepsOf(QStringLiteral("EnTete"));
        ASSERT_FALSE(tete.isEmpty());
        // The header shows the short name from the variables, although the tree root holds the
        // official name under the same field name.
        EXPECT_EQ(tete.first().Value(QStringLiteral("NomEcole")), QStringLiteral("AR Valdurix"));
        // These texts do not depend on the partners, so they are expected in all the cases,
        // including the one with an empty record.
        for (const char *attendu :
             {"PROTOCOLE FIXANT LES MODALITÉS ET", "LES LIMITES DES AMÉNAGEMENTS RAISONNABLES", "Page  1 / 1",
              "1.  IDENTIFICATION DU JEUNE CONCERNÉ", "Nom : DUPONT Marc", "Qualité : Père",
              "Téléphone : 081 11 11 11", "2.  IDENTIFICATION DES PARTENAIRES",
              "Nom : Athénée royal de Valdurix", "FASE : 1234",
              "3.  ACCORD DE PARTENARIAT AVEC :", "4.  MODALITÉS ET LIMITES DES AMÉNAGEMENTS RAISONNABLES.",
              "Signatures des parents, de la direction et des partenaires :"})
            EXPECT_TRUE(page.contains(QString::fromUtf8(attendu))) << attendu << " in " << page.toStdString();
        // Comparing the whole list also fixes the count: one picture named "MyLogo", not null and
        // red. A missing logo or a second one fails.
        QList<QRgb> logos;
        for (const TPageItem &item : rapport->Report().Pages().front().items)
            if (item.kind == TPageItemKind::Picture && item.viewName == QLatin1String("MyLogo") &&
                !item.image.isNull())
                logos << item.image.pixel(0, 0);
        EXPECT_EQ(logos, QList<QRgb>{qRgb(255, 0, 0)});
    }
}

// The chosen report 1 previews the protocol; a pupil without a
// learning-support record gets only the pupil's and school's values and an
// empty "Modalite". Other choices and no pupil show nothing.
TEST(RapportsSuiviImpression, ProtocolPreviewWithoutRecord)
{
    ProtocoleFixture f;
    ASSERT_NE(f.eleve, nullptr);
    TInfosApprentissage *infos = f.eleve->GetInfosApprentissage();
    // Both forms of having no record are accepted: no list at all, or a list without a first
    // element.
    ASSERT_TRUE(infos == nullptr || infos->Premier() == nullptr);
    QStringList vues;
    // The handler receives the document in place of a preview on screen and keeps the text of its
    // first page. Returning true is what lets the successful call below report true.
    SetReportPreviewHandler([&vues](TReportDocument &document) {
        vues << document.Pages().front().Texts().join(QLatin1Char('|'));
        return true;
    });
    // Removes the handler when the test ends, also when an assertion returns early. It is declared
    // after vues, so the handler, which holds a reference to vues, is gone before that list is
    // destroyed.
    struct Remise
    {
        ~Remise() { SetReportPreviewHandler(nullptr); }
    } remise;
    // The refused calls come first, so that the empty list after them proves that none of the
    // three reached the preview.
    EXPECT_FALSE(ImprimeRapportSuivi(2, f.eleve, &f.ecole));
    EXPECT_FALSE(ImprimeRapportSuivi(-1, f.eleve, &f.ecole));
    EXPECT_FALSE(ImprimeRapportSuivi(1, nullptr, &f.ecole));
    EXPECT_TRUE(vues.isEmpty());
    EXPECT_TRUE(ImprimeRapportSuivi(1, f.eleve, &f.ecole));
    ASSERT_EQ(vues.size(), 1);
    for (const QString &attendu :
         {QStringLiteral("AR Valdurix"), QStringLiteral("LES LIMITES DES AMÉNAGEMENTS RAISONNABLES"),
          QString(QStringLiteral("Nom et prénom : ") + f.eleve->GetNomPrenom()),
          QStringLiteral("Adresse : Rue Haute 5 - 5000 Namur")})
        EXPECT_TRUE(vues[0].contains(attendu)) << attendu.toStdString() << " in " << vues[0].toStdString();
    // The search is case-sensitive. The fixed titles in capitals, such as "AMÉNAGEMENTS
    // RAISONNABLES", remain on the page and do not match "Aménagements"; just the texts of a
    // partner or an adjustment would.
    for (const QString &absent :
         {QStringLiteral("Partenaire"), QStringLiteral("AVIQ"), QStringLiteral("Aménagements")})
        EXPECT_FALSE(vues[0].contains(absent)) << absent.toStdString();

    QTreeWidget arbre;
    RemplitArbreProtocole(&arbre, *f.eleve, nullptr);
    ASSERT_EQ(arbre.topLevelItemCount(), 1);
    // The exact list shows that a null record adds a single field, the empty "Modalite", after the
    // pupil's and school's values.
    EXPECT_EQ(ReportItemFields(arbre.topLevelItem(0)),
              ValeursEleveProtocole(*f.eleve) + QStringList{"Modalite="});
}
