#include "students/ui/SaisieVerrouillee.h"

#include "core/ui/InputControls.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVariant>
#include <QWidget>

namespace {

constexpr char kVerrouProprieteEtat[] = "quioSaisieVerrouillee";
constexpr char kVerrouProprieteBulle[] = "quioBulleOuverte";
constexpr char kVerrouProprieteCouleur[] = "quioCouleurOuverte";

// Edits keep their text selectable (to copy it); other controls cannot.
bool VerrouEstEdition(QWidget *w, bool verrouille)
{
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        e->setReadOnly(verrouille);
        return true;
    }
    if (auto *e = qobject_cast<QAbstractSpinBox *>(w)) {
        e->setReadOnly(verrouille);
        return true;
    }
    if (auto *e = qobject_cast<QPlainTextEdit *>(w)) {
        e->setReadOnly(verrouille);
        return true;
    }
    if (auto *e = qobject_cast<QTextEdit *>(w)) {
        e->setReadOnly(verrouille);
        return true;
    }
    return false;
}

void VerrouCouleur(QWidget *w, const QColor &couleur)
{
    if (ControlColour(w) != couleur)
        SetControlColour(w, couleur);
}

void VerrouBulle(QWidget *w, const QString &bulle)
{
    if (w->toolTip() != bulle)
        w->setToolTip(bulle);
}

} // namespace

void VerrouilleSaisie(QWidget *controle, bool verrouille, const QString &raison)
{
    if (!controle)
        return;
    const bool etait = controle->property(kVerrouProprieteEtat).toBool();
    if (verrouille && !etait) {
        controle->setProperty(kVerrouProprieteBulle, controle->toolTip());
        controle->setProperty(kVerrouProprieteCouleur, ControlColour(controle));
    }
    // The pages lock their controls again at each filling: a colour or a
    // tooltip already right is not set again (each setting repolishes).
    if (VerrouEstEdition(controle, verrouille)) {
        if (verrouille)
            VerrouCouleur(controle, ButtonFaceColour());
        else if (etait)
            VerrouCouleur(controle, controle->property(kVerrouProprieteCouleur).value<QColor>());
    } else {
        controle->setEnabled(!verrouille);
    }
    if (verrouille)
        VerrouBulle(controle, raison);
    else if (etait)
        VerrouBulle(controle, controle->property(kVerrouProprieteBulle).toString());
    if (verrouille != etait)
        controle->setProperty(kVerrouProprieteEtat, verrouille);
}

bool EstSaisieVerrouillee(const QWidget *controle)
{
    return controle && controle->property(kVerrouProprieteEtat).toBool();
}

QString RaisonSansDroitModification()
{
    return QStringLiteral("Modifiable uniquement par un utilisateur qui a le droit de modifier les données");
}

QString RaisonAnneePassee()
{
    return QStringLiteral("Modifiable uniquement dans l'année scolaire en cours : cette année est clôturée");
}

QString RaisonChangementClasse()
{
    return QStringLiteral(
        "Modifiable uniquement par « Changer un élève de classe » du module de préinscription "
        "(inscriptions complètes, FULLINSCRI) ou par la fiche d'inscription");
}

QString RaisonIdentite()
{
    return QStringLiteral("Modifiable uniquement dans une année passée ou pour un élève sorti ; sinon par la "
                          "modification des données d'inscription");
}

QString RaisonDonneesInscription()
{
    return QStringLiteral(
        "Modifiable uniquement par « Modifier les données d'inscription de l'élève » du module de "
        "préinscription, ou par la fiche d'inscription");
}
