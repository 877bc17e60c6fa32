/*
 * Builds and shows the lunch-time letters and the lists grouped by class. Each report pairs a JSON
 * template from the Qt resources with nodes and variables prepared by the absence logic. The
 * Rapport functions return an owned report without showing it, and the Print functions build one
 * through them and show it.
 */
#include "absences/ui/ImpressionScanner.h"

#include "absences/RecapitulatifsScanner.h"
#include "absences/ui/CartesAbsences.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "documents/ui/TRapport.h"

#include <QFile>

namespace {

QByteArray ModeleScanner(const QString &nom)
{
    QFile fichier(QStringLiteral(":/absences/scanner/") + nom + QStringLiteral(".json"));
    // A template that cannot be opened gives an empty array, with no message.
    if (!fichier.open(QIODevice::ReadOnly))
        return QByteArray();
    return fichier.readAll();
}

} // namespace

QStringList ReportsMidiScanner(int choixAffichage)
{
    QStringList rapports{QStringLiteral("Carte d'absence pour le temps de midi")};
    // Choice 1 gives two entries, the letter and the list of pupils present; 0 gives the letter
    // and the list of absent ones; another value, such as -1, leaves the letter alone.
    if (choixAffichage == 0 || choixAffichage == 1)
        rapports << TitreListeMidi(choixAffichage);
    return rapports;
}

QString TitreListeMidi(int choixAffichage)
{
    return choixAffichage == 1 ? QStringLiteral("Liste des élèves présents pendant le temps de midi")
                               : QStringLiteral("Liste des élèves absents pendant le temps de midi");
}

std::unique_ptr<TRapport2> RapportLettresMidi(const TLettresMidi &lettres)
{
    auto rapport = std::make_unique<TRapport2>(QStringLiteral("Lettre d'absence temps de midi"),
                                               ModeleScanner(QStringLiteral("LettreParent")));
    AjouteNoeudsRapport(*rapport, lettres.Lettres);
    rapport->SetVariables(lettres.Variables);
    return rapport;
}

std::unique_ptr<TRapport2> RapportListeScanner(TEcole &ecole, const QList<TEleve *> &eleves,
                                               const QString &titre, const QString &sousTitre)
{
    auto rapport = std::make_unique<TRapport2>(titre, ModeleScanner(QStringLiteral("Tableau")));
    AjouteNoeudsRapport(*rapport, ListeParClasse(eleves));
    rapport->SetVariables(VariablesListe(ecole, titre, sousTitre));
    return rapport;
}

void PrintLettresMidi(const QList<TEleve *> &eleves, TDateTime debut, TDateTime fin, TDateTime aujourdhui,
                      bool assistant)
{
    const TLettresMidi lettres = LettresMidi(eleves, debut, fin, aujourdhui, assistant);
    // Tested before the report is built, so that no empty preview opens.
    if (lettres.Lettres.empty()) {
        ShowInfo(QStringLiteral("Aucune information à imprimer"));
        return;
    }
    // The temporary owner lives until the end of this statement, so the report exists throughout
    // ShowReport and is freed when it returns.
    RapportLettresMidi(lettres)->ShowReport();
}

void PrintListeScanner(TEcole &ecole, const QList<TEleve *> &eleves, const QString &titre,
                       const QString &sousTitre)
{
    RapportListeScanner(ecole, eleves, titre, sousTitre)->ShowReport();
}

void PrintListeMidi(TEcole &ecole, const QList<TEleve *> &eleves, const QString &titre, TDateTime debut,
                    TDateTime fin)
{
    PrintListeScanner(ecole, eleves, titre,
                      QStringLiteral("Edition concernant ") + FormatPeriodPhrase(debut, fin) +
                          QStringLiteral("."));
}
