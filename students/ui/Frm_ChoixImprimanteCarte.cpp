/*
 * Asks which printer a student card goes to and remembers the answer for the rest of the run. The
 * dialog fills its list from the replaceable function behind SourceImprimantes and preselects a
 * likely printer. Confirming stores the name that ImprimanteCarteCourante then returns; cancelling
 * leaves the earlier choice as it was.
 */
#include "students/ui/Frm_ChoixImprimanteCarte.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace {

// The name is held in memory only, so each run of the program starts with none chosen.
QString &ChoixImprimanteCourante()
{
    static QString nom;
    return nom;
}

// The part of the card printer's name that finds it in the list.
QString ChoixImprimanteNomCartes()
{
    // Trimming makes a setting of blanks count as unset, so the default name applies; an empty
    // text would match the first printer of the list.
    const QString nom =
        QSettings().value(QStringLiteral("Deploiement/ImprimanteCartes")).toString().trimmed();
    return nom.isEmpty() ? QStringLiteral("Evolis") : nom;
}

} // namespace

// Returns a reference so that the function can be replaced; this must be done before a dialog is
// made, since the constructor reads the list once.
std::function<TListeImprimantes()> &SourceImprimantes()
{
    static std::function<TListeImprimantes()> source = [] {
        TListeImprimantes liste;
        liste.Noms = QPrinterInfo::availablePrinterNames();
        liste.ParDefaut = QPrinterInfo::defaultPrinterName();
        return liste;
    };
    return source;
}

QString ImprimanteCarteCourante()
{
    return ChoixImprimanteCourante();
}

TFrmChoixImprimanteCarte::TFrmChoixImprimanteCarte(QWidget *parent)
    : QDialog(parent), cmbImprimantes(new QComboBox(this)), PNGButton1(new QPushButton(this)),
      PNGButton2(new QPushButton(this))
{
    setObjectName(QStringLiteral("FrmChoixImprimanteCarte"));
    setWindowTitle(QStringLiteral("Impression de la carte d'étudiant"));
    cmbImprimantes->setObjectName(QStringLiteral("cmbImprimantes"));
    PNGButton1->setObjectName(QStringLiteral("PNGButton1"));
    PNGButton1->setText(QStringLiteral("Imprimer la carte"));
    PNGButton2->setObjectName(QStringLiteral("PNGButton2"));
    PNGButton2->setText(QStringLiteral("Annuler impression"));
    auto *libelle = new QLabel(QStringLiteral("Sur quelle imprimante voulez-vous imprimer la carte ?"), this);
    auto *boutons = new QHBoxLayout;
    boutons->addStretch();
    boutons->addWidget(PNGButton1);
    boutons->addWidget(PNGButton2);
    auto *colonne = new QVBoxLayout(this);
    colonne->addWidget(libelle);
    colonne->addWidget(cmbImprimantes);
    colonne->addLayout(boutons);

    // The list is read as the dialog is made, just before it is shown.
    const TListeImprimantes liste = SourceImprimantes() ? SourceImprimantes()() : TListeImprimantes{};
    cmbImprimantes->addItems(liste.Noms);
    const QString cartes = ChoixImprimanteNomCartes();
    // The first name containing the text wins, case included: with "Cartes" and the list "Bureau",
    // "Cartes A", "Cartes B", choix is 1.
    int choix = -1;
    for (int i = 0; i < liste.Noms.size() && choix < 0; ++i)
        if (liste.Noms.at(i).contains(cartes))
            choix = i;
    // If the default printer is not listed either, indexOf gives -1 and the combo box shows no
    // selection.
    if (choix < 0)
        choix = static_cast<int>(liste.Noms.indexOf(liste.ParDefaut));
    cmbImprimantes->setCurrentIndex(choix);

    // The name is stored before done(1), so a caller can read it as soon as exec returns. Escape
    // closes with 0, not 2: test for 1 to know that printing was confirmed.
    connect(PNGButton1, &QPushButton::clicked, this, [this] {
        ChoixImprimanteCourante() = ImprimanteChoisie();
        done(1);
    });
    connect(PNGButton2, &QPushButton::clicked, this, [this] { done(2); });
}

QString TFrmChoixImprimanteCarte::ImprimanteChoisie() const
{
    return cmbImprimantes->currentText();
}
