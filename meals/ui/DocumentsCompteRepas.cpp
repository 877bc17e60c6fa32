#include "meals/ui/DocumentsCompteRepas.h"

#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "documents/DocumentLayout.h"
#include "documents/ui/TRapport.h"
#include "fees/Class_Extraits.h"
#include "fees/ui/ImpressionCompte.h"
#include "meals/DocumentsCompteRepas.h"
#include "meals/ui/Frm_CompteRepas.h"
#include "meals/ui/RappelsRepas.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "shell/WindowMessages.h"

namespace {

void DocsCompteRepasAffiche(const TDocumentCompte &document)
{
    if (!document.Message.isEmpty()) {
        if (document.MessageSimple)
            ShowMessage(document.Message);
        else
            ShowWarning(document.Message);
        return;
    }
    const std::unique_ptr<TRapport2> rapport =
        RapportDocumentCompte(document, ModeleDocumentsCompteRepas(document.Modele));
    if (rapport)
        rapport->ShowReport();
}

} // namespace

QStringList RapportsCompteRepas(bool fondamental)
{
    QStringList titres{QStringLiteral("Document d'approvisionnement du compte"),
                       QStringLiteral("Relevé des repas pour les élèves facturés"),
                       QStringLiteral("Relevé des repas pour les élèves internes"),
                       QStringLiteral("Relevé des repas pour les élèves externes"),
                       QStringLiteral("Relevé de compte (tous les élèves)"),
                       QStringLiteral("Facture des repas (élèves en négatif)"),
                       QStringLiteral("Document récapitulatif des remboursements")};
    if (fondamental)
        titres << QStringLiteral("Document d'approvisionnement du compte au fondamental");
    return titres;
}

QByteArray ModeleDocumentsCompteRepas(const QString &nomModele)
{
    TLetterhead ecole;
    ecole.Nom = QStringLiteral("[NomEcole]");
    ecole.Adresse = QStringLiteral("[AdresseEcole]");
    ecole.Localite = QStringLiteral("[CPEcole] [LocaliteEcole]");
    ecole.Telephone = QStringLiteral("Tél. : [TelephoneEcole]");
    QByteArray modele;
    if (nomModele == QLatin1String("DocRemboursement")) {
        ecole.Adresse.clear();
        ecole.Localite.clear();
        ecole.Telephone.clear();
        ecole.Logo = false;
        TDocumentLayout d(nomModele, QStringLiteral("Récapitulatif des remboursements"));
        d.List(ecole, QStringLiteral("Année scolaire [AnneeScolaire]"));
        d.Subtitle(QStringLiteral("[MyPeriode]"));
        d.Table(QString(), QString(), QStringLiteral("MasterDataSet"),
                {{QStringLiteral("Élève"), QStringLiteral("[nom]"), 55},
                 {QStringLiteral("Classe"), QStringLiteral("[classe]"), 22},
                 {QStringLiteral("Montant"), QStringLiteral("[montant]"), 25, false, true},
                 {QStringLiteral("Donneur d'ordre"), QStringLiteral("[DonneurOrdre]"), 45},
                 {QStringLiteral("Compte"), QStringLiteral("[cptBancaire]"), 43}},
                7);
        modele = d.Json();
    } else if (nomModele == QLatin1String("DocFacturer3") || nomModele == QLatin1String("DocReleverRepas")) {
        const bool factures = nomModele == QLatin1String("DocFacturer3");
        if (!factures)
            ecole.Nom = QStringLiteral("[NomEcole][NomEcoleOfficiel]");
        TDocumentLayout d(nomModele, QStringLiteral("Relevé des repas"));
        d.Letter(QStringLiteral("MasterDataSet"), ecole);
        if (factures) {
            d.Recipient({QStringLiteral("[OrganismeLibelle]"), QStringLiteral("[AdresseOrganisme]"),
                         QStringLiteral("[CPOrganisme] [LocaliteOrganisme]"), QStringLiteral("[PaysOrganisme]")});
            d.Paragraph(QStringLiteral("Repas de [NOM] [PRENOM] du [PERIODE1] au [PERIODE2]"), true);
        } else {
            d.Paragraph(QStringLiteral("[NOM] [PRENOM], [CLASSEEleve] – année scolaire [AnneeScolaire]"), true);
            d.Paragraph(QStringLiteral("Repas [NomRapportSSTitre]"));
        }
        d.Lines(QStringLiteral("DetailDataSet"), QString(), QStringLiteral("SubDetailDataSet"),
                {{QStringLiteral("Date"), QStringLiteral("[DateRepas]"), 60},
                 {QStringLiteral("Repas"), QStringLiteral("[LIBELLERepas]"), 80},
                 {QStringLiteral("Montant"), QStringLiteral("[MONTANT]"), 30, false, true}},
                {}, {QStringLiteral("Total"), QStringLiteral("[MontantTotal]")});
        if (factures) {
            d.Detail(QStringLiteral("Paiements reçus : [TotalPaiement]"));
            d.Detail(QStringLiteral("Repas facturés : [TotalConsomme]"));
            d.Detail(QStringLiteral("Solde : [Solde]"));
            d.Heading(QStringLiteral("Virement"));
            d.Boxes(QStringLiteral("Compte du bénéficiaire"), QStringLiteral("CB"), 16);
            d.Boxes(QStringLiteral("BIC du bénéficiaire"), QStringLiteral("BIC"), 8);
            d.Boxes(QStringLiteral("Nom du bénéficiaire"), QStringLiteral("NOM"), 26);
            d.Boxes(QStringLiteral("Adresse"), QStringLiteral("1ADRESSE"), 26);
            d.Boxes(QStringLiteral("Code postal et localité"), QStringLiteral("2ADRESSE"), 26);
            d.Boxes(QStringLiteral("Communication"), QStringLiteral("COMMUNICATION"), 20);
        }
        modele = d.Json();
    } else {
        TDocumentLayout d(nomModele, QStringLiteral("[NomDocument]"));
        d.Letter(QStringLiteral("MasterDataSet"), ecole);
        d.Recipient({QStringLiteral("[PrenomResponsable] [NomResponsable]"), QStringLiteral("[AdresseResponsable]"),
                     QStringLiteral("[CPResponsable] [LocaliteResponsable]")});
        d.Paragraph(QStringLiteral("[NomDocument] de [nom] [prenom] [Classe]"), true);
        d.Lines(QStringLiteral("DetailDataSet"), QStringLiteral("[TitreRubrique]"),
                QStringLiteral("SubDetailDataSet"),
                {{QStringLiteral("Libellé"), QStringLiteral("[LibelleGarderie]"), 100},
                 {QStringLiteral("Qté"), QStringLiteral("[Qte]"), 20, false, true},
                 {QStringLiteral("P.U."), QStringLiteral("[PU]"), 30, false, true},
                 {QStringLiteral("Total"), QStringLiteral("[Total]"), 40, false, true}},
                {}, {});
        d.DatePlace(QStringLiteral("[LocaliteEcole], le [DateJour]."));
        d.Heading(QStringLiteral("Virement"));
        d.Boxes(QStringLiteral("Montant"), QStringLiteral("EURO"), 10);
        d.Boxes(QStringLiteral("Compte du bénéficiaire"), QStringLiteral("CB"), 16);
        d.Boxes(QStringLiteral("BIC du bénéficiaire"), QStringLiteral("BIC"), 8);
        d.Boxes(QStringLiteral("Nom du bénéficiaire"), QStringLiteral("NOM"), 26);
        d.Boxes(QStringLiteral("Adresse"), QStringLiteral("1ADRESSE"), 26);
        d.Boxes(QStringLiteral("Code postal et localité"), QStringLiteral("2ADRESSE"), 26);
        d.Boxes(QStringLiteral("Communication"), QStringLiteral("COMMUNICATION"), 20);
        modele = d.Json();
    }
    return SchoolOrBuiltInTemplate(nomModele, modele);
}

void OffreRapports(TFrmCompteRepas &fenetre)
{
    TPrintOfferMessage offre;
    offre.ChooseStudents = true;
    offre.ChooseClasses = true;
    offre.ChoosePeriod = true;
    offre.ChooseTeachers = false;
    offre.ChooseStaff = false;
    offre.SelectedId = fenetre.Eleve() ? fenetre.Eleve()->ELEVE_ID : 0;
    offre.Reports = RapportsCompteRepas(GlobalParams.PRJ_FONDAM);
    offre.Sender = &fenetre;
    SendToAllWindows(offre);
}

QList<TEleve *> ListeImpressionCompteRepas(TEcole &ecole, const TPrintChoiceMessage &choix)
{
    QList<TEleve *> liste;
    for (const QStringList *ids : {&choix.Students, &choix.ClassStudents})
        for (const QString &id : *ids) {
            bool ok = false;
            const int eleveId = id.toInt(&ok);
            TEleve *eleve = ok ? ecole.GetEleveById(eleveId) : nullptr;
            // A class brings only the pupils still at school.
            if (eleve && !(ids == &choix.ClassStudents && eleve->FlgSortie))
                liste << eleve;
        }
    return liste;
}

void ImprimeRapport(TFrmCompteRepas &fenetre, const TPrintChoiceMessage &choix)
{
    TEcole *ecole = fenetre.Ecole();
    if (!ecole)
        return;
    const QList<TEleve *> eleves = ListeImpressionCompteRepas(*ecole, choix);
    try {
        switch (choix.ReportIndex) {
        case kDocRepasApprovisionnement:
            PrintBalanceLetters(*ecole, eleves, 0, false, &fenetre);
            break;
        case kDocRepasApprovisionnementFondamental:
            PrintBalanceLetters(*ecole, eleves, 2, false, &fenetre);
            break;
        case kDocRepasReleveCompte:
        case kDocRepasFactureNegatifs:
            ImprimeReleveCompte(*ecole, eleves, choix.From, choix.To,
                                choix.ReportIndex == kDocRepasFactureNegatifs);
            break;
        case kDocRepasRecapRemboursements: {
            const TExtraits *extraits = fenetre.Extraits();
            if (extraits) {
                ImprimeRecapRemboursements(*ecole, eleves, *extraits, choix.From, choix.To);
            } else {
                const TExtraits annee(ecole->AnneeScolaire);
                ImprimeRecapRemboursements(*ecole, eleves, annee, choix.From, choix.To);
            }
            break;
        }
        case kDocRepasReleveFactures:
        case kDocRepasReleveInternes:
        case kDocRepasReleveExternes: {
            const TReleveRepas releve = choix.ReportIndex == kDocRepasReleveFactures   ? TReleveRepas::Factures
                                        : choix.ReportIndex == kDocRepasReleveInternes ? TReleveRepas::Internes
                                                                                       : TReleveRepas::Externes;
            DocsCompteRepasAffiche(
                ConstruitReleveRepas(*ecole, eleves, releve, choix.From, choix.To, Clock::Today()));
            break;
        }
        default:
            break;
        }
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

bool RouteImpressionCompteRepas(TFrmCompteRepas &fenetre, QEvent *event)
{
    return RouteImpression(
        event, [&fenetre] { OffreRapports(fenetre); },
        [&fenetre](const TPrintChoiceMessage &choix) { ImprimeRapport(fenetre, choix); });
}

void ImprimeReleveCompte(TEcole &ecole, const QList<TEleve *> &eleves, TDateTime debut, TDateTime fin,
                         bool facture)
{
    QList<TTitulaireCompteRepas> titulaires;
    for (TEleve *eleve : eleves)
        titulaires << TTitulaireCompteRepas{eleve, nullptr};
    DocsCompteRepasAffiche(ConstruitReleveCompteRepas(ecole, titulaires, debut, fin, facture, Clock::Today()));
}

void ImprimeRecapRemboursements(TEcole &ecole, const QList<TEleve *> &eleves, const TExtraits &extraits,
                                TDateTime debut, TDateTime fin)
{
    DocsCompteRepasAffiche(ConstruitRecapRemboursementsRepas(ecole, eleves, extraits, debut, fin));
}
