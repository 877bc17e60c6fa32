#pragma once

#include "pedagogy/ListesPeriodes.h"
#include "pedagogy/PIAFull.h"

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QWidget>

#include <array>
#include <functional>

class QHBoxLayout;
class QToolButton;
class TEcole;
class TMemoNotSroll;
class TPanneauPeriode;

// A disc of the section's colour with its initial.
QPixmap ImageSectionPIA(const QColor &couleur, QChar initiale);

// A section the view draws in every period column it fills.
struct TSectionVuePIA
{
    QString Bouton; // the toggle's object name
    QString Bulle;  // its hint
    QString Entete; // the header in the columns
    QPixmap Image;
    // The period's list, read once per pupil; null when the section reads
    // nothing of its own (the memos).
    std::function<TListeSection(TEleve &eleve, int periode)> Lecture;
    // Its lines under the header.
    std::function<void(TPanneauPeriode &colonne, const TListeSection &liste, int periode)> Affiche;
};

// The pupil's plan over the three periods side by side, shared by the full
// PIA view and the in-year follow-up: a top bar of section toggles and
// period buttons over three period columns, with margins or the host's own
// right-hand panel. A column is filled only while its period is down, and
// each list is read once per pupil. The host forwards its window messages
// (`Message`) and keeps the view over its whole area.
class TVuePeriodesPIA : public QWidget
{
public:
    // `droite` makes the host's right-hand panel (the view as parent),
    // `largeurDroite` pixels wide; without it the view keeps a margin of 9.
    explicit TVuePeriodesPIA(QWidget *hote, const std::function<QWidget *(QWidget *vue)> &droite = {},
                             int largeurDroite = 9);
    ~TVuePeriodesPIA() override;

    // The toggles, in the order added, before the period buttons.
    QToolButton *AjouteSection(TSectionVuePIA section);
    // One of the PIA's own sections; the memo sections write the year's
    // record of the pupil when left.
    QToolButton *AjouteSectionPIA(PIAFull::TSection section);
    // A PIA section's toggle that this view never draws: hidden and raised.
    QToolButton *AjouteBoutonCache(PIAFull::TSection section);

    void SetEcole(TEcole *ecole) { m_ecole = ecole; }
    TEcole *Ecole() const { return m_ecole; }
    TEleve *Eleve() const { return m_eleve; }

    void CreatePanels();
    void ArrangePanels();
    void Refresh();
    // Empties the columns; typing not left yet is saved first.
    void VidePanneaux();
    void VideCaches() { m_listes.Vide(); }
    void SaveMemo(TMemoNotSroll *memo);

    // 6024 (another pupil), 6039 (another year), 6026 and 6028 (printing);
    // false for any other event.
    bool Message(QEvent *event);
    // Previews period 1-3 on the template `modele` with the records `donnees`
    // builds (a refusal is told in French); photos given, each node of a
    // record carries its pupil's photo. Returns the number of records.
    int ApercuPeriode(int periode, const QString &modele,
                      const std::function<QList<TNoeudDocument>(QList<QImage> &photos)> &donnees);

    int Lectures(int periode) const { return m_listes.Lectures(periode); }
    TPanneauPeriode *Panneau(int periode) const { return m_panneaux[periode - 1]; }

    // Told the new pupil (null after a year change) before the columns fill.
    std::function<void(TEleve *eleve)> OnEleve;
    // Prints period 1-3 of the print wizard's pupils.
    std::function<void(int periode, const QList<TEleve *> &eleves)> OnImprime;

    std::array<QToolButton *, 3> BoutonsPeriodes{};
    QWidget *TopBar;
    QWidget *PanGauche;
    QWidget *PanDroit;
    QWidget *PanBas;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void ChangeEleve(TEleve *eleve);
    void RemplitSection(int index, int periode);
    void Imprime(QEvent *event);
    QToolButton *AjouteBouton(const QString &nom, const QString &bulle);

    QHBoxLayout *m_barre;
    int m_nbBoutons = 0;
    int m_largeurDroite;
    bool m_droiteHote;
    QList<TSectionVuePIA> m_sections;
    QList<QToolButton *> m_boutons;
    TEcole *m_ecole = nullptr;
    TEleve *m_eleve = nullptr;
    std::array<TPanneauPeriode *, 3> m_panneaux{};
    std::array<int, 3> m_largeurs{};
    TListesPeriodes m_listes;
};

// A window made of the view over its whole area: its year, pupil, columns
// and messages are the view's.
template <class Base> class TFenetrePeriodesPIA : public Base
{
public:
    using Base::Base;

    void SetEcole(TEcole *ecole) { m_vue->SetEcole(ecole); }
    TEcole *Ecole() const { return m_vue->Ecole(); }
    TEleve *Eleve() const { return m_vue->Eleve(); }

    void CreatePanels() { m_vue->CreatePanels(); }
    void ArrangePanels() { m_vue->ArrangePanels(); }
    void Refresh() { m_vue->Refresh(); }

    // How many lists of a period were read since the pupil changed.
    int Lectures(int periode) const { return m_vue->Lectures(periode); }
    TPanneauPeriode *Panneau(int periode) const { return m_vue->Panneau(periode); }

    std::array<QToolButton *, 3> BoutonsPeriodes{};

protected:
    // The derived window makes the view before anything can resize it.
    void PoseVue(TVuePeriodesPIA *vue)
    {
        m_vue = vue;
        BoutonsPeriodes = vue->BoutonsPeriodes;
    }
    void resizeEvent(QResizeEvent *event) override
    {
        Base::resizeEvent(event);
        m_vue->setGeometry(this->rect());
    }
    void customEvent(QEvent *event) override
    {
        if (!m_vue->Message(event))
            Base::customEvent(event);
    }

    TVuePeriodesPIA *m_vue = nullptr;
};
