/*
 * Turns meal invoices and the list of unpaid meals into printable reports. The two Construit
 * functions fill a tree supplied by the caller and return the title, layout name and variables
 * that go with it; the Imprime functions own that tree and pass both on to be displayed. Tree
 * depth carries the structure: an invoice has pupils, then sections, then lines, while the unpaid
 * list has a single flat level. The field and variable names written into the tree and the
 * document have to match the bracketed names in the layouts. A document with an information text
 * is shown as a message instead of a report.
 */
#include "meals/ui/ImpressionRepas.h"

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "core/base/NumberRoutines.h"
#include "documents/DocumentLayout.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapport.h"
#include "meals/FactureRepas.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_State.h"
#include "students/ui/Etudiant_Impression.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTreeWidget>

namespace {

// The arrears section's title: the invoice reminds what is still owed,
// earlier months and amounts alike, so the short word fits both.
const QString kTitreRappelRepas = QStringLiteral("Rappel");

// The section is created even when lignes is empty; ConstruitFactureRepas relies on that and
// removes childless sections at the end. The texte argument labels the tree node, while titre is
// the heading that the layout prints through TitreRubrique.
void RepasSection(QTreeWidget *arbre, QTreeWidgetItem *eleve, const QString &texte, const QString &titre,
                  const QList<TLigneFactureRepas> &lignes, Currency total)
{
    QTreeWidgetItem *section = AddReportItem(arbre, eleve, texte);
    SetReportItemField(section, QStringLiteral("TitreRubrique"), titre);
    SetReportItemField(section, QStringLiteral("TotalRubrique"), FormatMonnaie(total));
    for (const TLigneFactureRepas &ligne : lignes)
        AddReportItem(arbre, section, ligne.Nom,
                      {QStringLiteral("DetailRubrique=") + ligne.Detail,
                       QStringLiteral("MontantRubrique=") + FormatMonnaie(ligne.Montant)});
}

// Only the addressee's name depends on IsCourrierResponsable: it comes from the NOM_RESP pair or
// from the NomDestinataire pair. Street, postcode, locality and country are filled the same way in
// both cases. A pupil without a class gets an empty Classe field.
void RepasValeursEleve(QTreeWidgetItem *n, TEleve &eleve)
{
    const tAdresseEleve adresse = eleve.GetAdresse();
    const bool courrierResponsable = eleve.IsCourrierResponsable();
    SetReportItemFields(
        n, {QStringLiteral("NomEleve=") + eleve.NOM.toUpper(), QStringLiteral("PrenomEleve=") + eleve.PRENOM,
            QStringLiteral("Classe=") + (eleve.Classe ? eleve.Classe->GetLibelle() : QString()),
            QStringLiteral("Sexe=") + QString::number(eleve.GetInfo().Sexe),
            QStringLiteral("IsMajeur=") + (eleve.IsMajeur() ? QStringLiteral("1") : QStringLiteral("0")),
            QStringLiteral("NomResponsable=") + (courrierResponsable ? adresse.NOM_RESP : adresse.NomDestinataire),
            QStringLiteral("PrenomResponsable=") +
                (courrierResponsable ? adresse.PRENOM_RESP : adresse.PrenomDestinataire),
            QStringLiteral("AdresseResponsable=") + eleve.GetAdresseComplete(),
            QStringLiteral("CPResponsable=") + adresse.CODE_POSTAL,
            QStringLiteral("LocaliteResponsable=") + adresse.LOCALITE,
            QStringLiteral("PaysResponsable=") + adresse.LIBELLE_PAYS});
}

// The built-in layouts; a school's stored layout of the same name wins.
QByteArray ModeleImpressionRepas(const QString &nomModele)
{
    // The bracketed texts are placeholders, filled at print time from the document's variables and
    // the fields of the tree items.
    TLetterhead ecole;
    ecole.Nom = QStringLiteral("[NomEcole]");
    ecole.Adresse = QStringLiteral("[AdresseEcole]");
    ecole.Localite = QStringLiteral("[CPEcole] [LocaliteEcole]");
    QByteArray modele;
    // Any name other than "Facture" falls through to the unpaid list layout, so a new document
    // kind needs its own branch here.
    if (nomModele == QLatin1String("Facture")) {
        ecole.Telephone = QStringLiteral("Tél. : [TelephoneEcole]");
        TDocumentLayout d(nomModele, QStringLiteral("Facture des repas"));
        d.Letter(QStringLiteral("MasterDataSet"), ecole);
        d.Recipient({QStringLiteral("[NomResponsable] [PrenomResponsable]"), QStringLiteral("[AdresseResponsable]"),
                     QStringLiteral("[CPResponsable] [LocaliteResponsable]"), QStringLiteral("[PaysResponsable]")});
        d.Paragraph(QStringLiteral("Élève : [NomEleve] [PrenomEleve], classe [Classe]"), true);
        d.Paragraph(QStringLiteral("Relevé des repas de [MoisReleve]."));
        // DetailDataSet stands for the section level of the tree and SubDetailDataSet for the
        // lines under it, so each section prints its own heading, lines and subtotal.
        d.Lines(QStringLiteral("DetailDataSet"), QStringLiteral("[TitreRubrique]"),
                QStringLiteral("SubDetailDataSet"),
                {{QStringLiteral("Détail"), QStringLiteral("[DetailRubrique]"), 150},
                 {QStringLiteral("Montant"), QStringLiteral("[MontantRubrique]"), 40}},
                {QStringLiteral("Sous-total"), QStringLiteral("[TotalRubrique]")},
                {QStringLiteral("Total"), QStringLiteral("[TotalGeneral]")});
        // The last argument ties the sentence to a field: it prints only when that field has text.
        // ConstruitFactureRepas leaves MontantAVerser or MontantEnFaveur empty to suppress the
        // sentence that does not apply.
        d.Paragraph(QStringLiteral("Nous vous remercions de verser [MontantAVerser] au compte [NumeroCompte] pour "
                                   "le [DatePaiement], en indiquant le nom et la classe de l'élève."),
                    false, QStringLiteral("[MontantAVerser]"));
        d.Paragraph(QStringLiteral("Le solde de [MontantEnFaveur] est en votre faveur."), false,
                    QStringLiteral("[MontantEnFaveur]"));
        modele = d.Json();
    } else {
        TDocumentLayout d(nomModele, QStringLiteral("Liste des repas impayés"));
        // ConstruitRepasImpayes supplies the school's name but no address variables, so these
        // placeholders are cleared for the list.
        ecole.Adresse.clear();
        ecole.Localite.clear();
        ecole.Logo = false;
        d.List(ecole, QStringLiteral("Année scolaire [AnneeScolaire]"));
        d.Subtitle(QStringLiteral("[NomSousRapport] – [DateEdition]"));
        // The column widths add up to 190 (12 + 60 + 50 + 33 + 35), the same total as the
        // invoice's 150 + 40; keep the sum when changing a column.
        d.Table(QString(), QString(), QStringLiteral("MasterDataSet"),
                {{QStringLiteral("N°"), QStringLiteral("[LINE#]"), 12, false, true},
                 {QStringLiteral("Nom"), QStringLiteral("[NomEleve]"), 60},
                 {QStringLiteral("Prénom"), QStringLiteral("[PrenomEleve]"), 50},
                 {QStringLiteral("Classe"), QStringLiteral("[Classe]"), 33},
                 {QStringLiteral("Montant dû"), QStringLiteral("[MontantDu]"), 35, false, true}},
                7);
        d.Summary({QStringLiteral("Total ([NombreImpayes] élèves)"), QStringLiteral("[TotalImpayes]")});
        modele = d.Json();
    }
    return SchoolOrBuiltInTemplate(nomModele, modele);
}

// The report works on the caller's tree, which therefore has to stay alive until ShowReport
// returns.
void AfficheDocumentRepas(const TDocumentRepas &document, QTreeWidget *arbre)
{
    if (!document.Information.isEmpty()) {
        ShowInfo(document.Information);
        return;
    }
    TRapport rapport(document.Titre, ModeleImpressionRepas(document.NomModele), arbre);
    rapport.SetVariables(document.Variables);
    rapport.SetPicture(GlobalParams.Logo);
    rapport.ShowReport();
}

// Returns a reference to the pointer itself, so that ProgressionImpayes can both set it and reset
// it to null.
TFrmState *&FrmEtatImpayes()
{
    static TFrmState *fenetre = nullptr;
    return fenetre;
}

} // namespace

// Only the month of date is used; the calendar year is derived from the school year of ecole. The
// tree should be empty on entry, because the final pruning runs over all its items. The pointers
// in eleves must not be null.
TDocumentRepas ConstruitFactureRepas(QTreeWidget *arbre, TEcole &ecole, const QList<TEleve *> &eleves,
                                     TDateTime date, TDateTime aujourdhui)
{
    TDocumentRepas d;
    d.NomModele = QStringLiteral("Facture");
    d.Titre = QStringLiteral("Facture des repas");
    const int mois = date.Month();
    for (TEleve *eleve : eleves) {
        const TFactureRepas f = CalculeFactureRepas(ecole, *eleve, mois);
        const Currency total = f.TotalGeneral();
        // A pupil whose total comes to exactly zero gets no invoice, even if the calculation
        // produced lines.
        if (total == Currency())
            continue;
        QTreeWidgetItem *n = AddReportItem(arbre, nullptr, eleve->GetNomPrenom());
        RepasValeursEleve(n, *eleve);
        RepasSection(arbre, n, QStringLiteral("Repas de ce mois"), QStringLiteral("Repas de ce mois"), f.RepasDuMois,
                     f.TotalMois);
        RepasSection(arbre, n, kTitreRappelRepas, kTitreRappelRepas, f.Rappel, f.TotalRappel);
        RepasSection(arbre, n, QStringLiteral("Paiements reçus"), QStringLiteral("Paiements Reçus"), f.Credits,
                     f.TotalCredits);
        // TotalGeneral keeps its sign and TotalGeneral2 drops it. For a total of -12.50 they hold
        // -12.50 and 12.50, MontantAVerser is empty and MontantEnFaveur holds 12.50.
        SetReportItemField(n, QStringLiteral("TotalGeneral"), FormatMonnaie(total));
        SetReportItemField(n, QStringLiteral("TotalGeneral2"),
                           FormatMonnaie(total < Currency() ? -total : total));
        // One closing sentence or the other prints, by the total's sign.
        SetReportItemField(n, QStringLiteral("MontantAVerser"), total > Currency() ? FormatMonnaie(total) : QString());
        SetReportItemField(n, QStringLiteral("MontantEnFaveur"),
                           total < Currency() ? FormatMonnaie(-total) : QString());
    }

    const TValeursEcole v = LitValeursEcole();
    // The payment date is 15 days after aujourdhui, not after the invoiced month: built on 1
    // March, the invoice asks for payment by 16 March.
    d.Variables << QStringLiteral("NomEcole=") + v.NomOfficiel
                << QStringLiteral("AdresseEcole=") + v.Adresse + QLatin1Char(' ') + v.Numero
                << QStringLiteral("CPEcole=") + v.CodePostal << QStringLiteral("LocaliteEcole=") + v.Localite
                << QStringLiteral("TelephoneEcole=") + v.Telephone
                << QStringLiteral("NumeroCompte=") + GlobalParams.NUM_CPT
                << QStringLiteral("DatePaiement=") + FormatDateLong(aujourdhui + 15.0)
                << QStringLiteral("MoisReleve=") + Mois[mois] + QLatin1Char(' ') +
                       QString::number(AnneeCivileMoisRepas(ecole.AnneeScolaire, mois));

    // Sections without lines go, then the pupils left without sections.
    const QList<QTreeWidgetItem *> noeuds = ReportItemsPreOrder(arbre);
    // Walking the pre-order list backwards reaches children before their parent. A pupil whose
    // sections have all just been deleted then has a child count of zero and goes too; a forward
    // walk would leave that pupil behind. Level 2 items are the invoice lines, childless by
    // nature, so they are spared.
    for (qsizetype i = noeuds.size() - 1; i >= 0; --i) {
        QTreeWidgetItem *noeud = noeuds[i];
        if (ReportItemLevel(noeud) != 2 && noeud->childCount() == 0)
            delete noeud;
    }
    if (arbre->topLevelItemCount() == 0)
        d.Information = QStringLiteral("Aucune facture n'est à établir pour la période choisie.");
    return d;
}

// The end of the period comes before its start in the parameters. Both are TDateTime, so swapping
// them compiles without complaint.
TDocumentRepas ConstruitRepasImpayes(QTreeWidget *arbre, TEcole &ecole, const QList<TEleve *> &eleves,
                                     TDateTime fin, TDateTime debut, TDateTime aujourdhui)
{
    TDocumentRepas d;
    d.NomModele = QStringLiteral("ListeImpaye");
    d.Titre = QStringLiteral("Liste des repas impayés");
    // ProgressionImpayes is handed over as the progress callback, so this call can open and close
    // the progress window.
    const QList<TImpayeRepas> impayes = CalculeRepasImpayes(eleves, fin, debut, ProgressionImpayes);
    Currency totalDu;
    for (const TImpayeRepas &impaye : impayes) {
        totalDu += impaye.MontantDu;
        TEleve *eleve = impaye.Eleve;
        // Rows are added at the top level because the list layout reads MasterDataSet directly,
        // without sections.
        AddReportItem(arbre, nullptr, eleve->NOM.toUpper() + QLatin1Char(' ') + eleve->PRENOM,
                      {QStringLiteral("NomEleve=") + eleve->NOM, QStringLiteral("PrenomEleve=") + eleve->PRENOM,
                       QStringLiteral("Classe=") + (eleve->Classe ? eleve->Classe->GetLibelle() : QString()),
                       QStringLiteral("MontantDu=") + FormatMonnaie(impaye.MontantDu)});
    }
    d.Variables << QStringLiteral("NomEcole=") + LitValeursEcole().NomOfficiel
                << QStringLiteral("AnneeScolaire=") + QString::number(ecole.AnneeScolaire)
                << QStringLiteral("NomSousRapport=Récapitulatif ") + TextePeriodeRepas(debut, fin)
                << QStringLiteral("DateEdition=Situation au ") + FormatDateFull(aujourdhui)
                << QStringLiteral("NombreImpayes=") + QString::number(impayes.size())
                << QStringLiteral("TotalImpayes=") + FormatMonnaie(totalDu);
    // With nobody in arrears the tree stays empty, and this text makes AfficheDocumentRepas show a
    // message rather than a blank list.
    if (impayes.isEmpty())
        d.Information = QStringLiteral("Tous les élèves sont en ordre de paiement.");
    return d;
}

// Today's date is read here and passed down, which keeps ConstruitFactureRepas dependent on its
// arguments alone for the payment date.
void ImprimeFactureRepas(TEcole &ecole, const QList<TEleve *> &eleves, TDateTime date)
{
    QTreeWidget arbre;
    const TDocumentRepas document = ConstruitFactureRepas(&arbre, ecole, eleves, date, Clock::Today());
    AfficheDocumentRepas(document, &arbre);
}

// Takes fin before debut, in the same order as ConstruitRepasImpayes.
void ImprimeRepasImpayes(TEcole &ecole, const QList<TEleve *> &eleves, TDateTime fin, TDateTime debut)
{
    QTreeWidget arbre;
    const TDocumentRepas document = ConstruitRepasImpayes(&arbre, ecole, eleves, fin, debut, Clock::Today());
    AfficheDocumentRepas(document, &arbre);
}

// The window is created on the first call that has something to report, reused by the following
// ones and destroyed when position reaches total. With a total of 3, calls 1 and 2 update it and
// call 3 closes it. The caller has to end on position == total, since nothing else here closes the
// window.
void ProgressionImpayes(int position, int total, const QString &texte)
{
    // With nothing to process, 0 of 0 would also count as finished, and the window would be opened
    // and destroyed at once.
    if (position == 0 && total == 0)
        return;
    TFrmState *&fenetre = FrmEtatImpayes();
    if (!fenetre) {
        fenetre = new TFrmState();
        fenetre->SetMessages(QStringLiteral("Liste des repas impayés"),
                             QStringLiteral("Recherche les élèves en défaut de paiement..."));
        fenetre->show();
    }
    fenetre->SetProgress(position, total, texte);
    if (position == total) {
        delete fenetre;
        // Resetting the shared pointer lets the next run create a new window and keeps
        // FenetreEtatImpayes from returning a deleted one.
        fenetre = nullptr;
        // Handles pending events now, so the screen can refresh after the window goes before the
        // caller continues.
        QApplication::processEvents();
    }
}

// Returns null when no progress window is open. The pointer becomes invalid at the final
// ProgressionImpayes call, so callers should neither keep nor delete it.
TFrmState *FenetreEtatImpayes()
{
    return FrmEtatImpayes();
}
