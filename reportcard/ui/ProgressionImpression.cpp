/*
 * Shows how far a print has got in a window that is created on demand and deleted when the last
 * position is reached. Each procedure hands its calls to a function-local static object with its
 * own title, so the kinds of print keep separate windows. These objects live until the program
 * ends, and each can open a new window for the next run.
 */
#include "reportcard/ui/ProgressionImpression.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>

namespace {

void ProgRafraichit()
{
    // Lets the window paint during the print; clicks and keys stay queued until input is processed
    // again.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

TProgressionImpression::TProgressionImpression(QString titre, QString explication)
    : m_titre(std::move(titre)), m_explication(std::move(explication))
{
}

TProgressionImpression::~TProgressionImpression()
{
    // The static objects are destroyed after main returns, when the application object may be gone
    // and a widget can no longer be deleted.
    if (QCoreApplication::instance())
        delete m_fenetre.data();
}

void TProgressionImpression::operator()(int position, int dernier, const QString &texte)
{
    // Just this pair is ignored: (0, 10) opens the window at 0 %.
    if (position == 0 && dernier == 0)
        return;
    // The QPointer is also null when an owner has freed the window, in which case a new one is
    // made.
    if (!m_fenetre) {
        m_fenetre = new TFrmState();
        // Set here rather than through SetMessages, which takes input events.
        m_fenetre->lblCaption->setText(m_titre);
        m_fenetre->lblExplication->setText(m_explication);
        m_fenetre->show();
    }
    QProgressBar *barre = m_fenetre->pbProgress;
    // A range of 0 to 0 would turn the bar into Qt's busy indicator, hence the 1 when there is no
    // total.
    barre->setRange(0, dernier > 0 ? dernier : 1);
    barre->setValue(dernier > 0 ? qBound(0, position, dernier) : 0);
    // Whole-number division: 3 of 8 gives 37 %. The bound keeps a position past the end at 100 %
    // and a negative one at 0 %.
    const int pourcent = dernier > 0 ? qBound(0, position, dernier) * 100 / dernier : 0;
    barre->setFormat(texte.isEmpty() ? QStringLiteral("%1 %").arg(pourcent)
                                     : QStringLiteral("%1 % - %2").arg(pourcent).arg(texte));
    m_fenetre->repaint();
    // Deleting clears the QPointer, so the next call starts with a fresh window. It comes after
    // the repaint, which has drawn the final state.
    if (position == dernier)
        delete m_fenetre.data();
    ProgRafraichit();
}

namespace {

TProgressionImpression &ProgBulletins()
{
    // One object serves both ProgressionBulletins and EtatProgressionBulletins, so the latter
    // exposes the very window the former drives.
    static TProgressionImpression p(QStringLiteral("Impression des bulletins"),
                                    QStringLiteral("Création des bulletins en cours..."));
    return p;
}

} // namespace

TProgressionImpression &EtatProgressionBulletins()
{
    return ProgBulletins();
}

void ProgressionBulletins(int position, int dernier, const QString &texte)
{
    ProgBulletins()(position, dernier, texte);
}

void ProgressionCommentairesPeriode(int position, int dernier, const QString &texte)
{
    static TProgressionImpression p(QStringLiteral("Impression des commentaires de périodes"),
                                    QStringLiteral("Création des commentaires en cours..."));
    p(position, dernier, texte);
}

void ProgressionListesCommentaires(int position, int dernier, const QString &texte)
{
    static TProgressionImpression p(QStringLiteral("Impression des commentaires"),
                                    QStringLiteral("Création des listes de commentaires en cours..."));
    p(position, dernier, texte);
}

void ProgressionCompetences(int position, int dernier, const QString &texte)
{
    static TProgressionImpression p(QStringLiteral("Impression des compétences"),
                                    QStringLiteral("Création du récapitulatif des compétences en cours..."));
    p(position, dernier, texte);
}

void ProgressionDeliberations(int position, int dernier, const QString &texte)
{
    static TProgressionImpression p(QStringLiteral("Délibérations"), QStringLiteral("Création des documents en cours..."));
    p(position, dernier, texte);
}

void ProgressionEchecs(int position, int dernier, const QString &texte)
{
    static TProgressionImpression p(QStringLiteral("Recherche des élèves en échec"),
                                    QStringLiteral("Recherche des élèves en cours..."));
    p(position, dernier, texte);
}
