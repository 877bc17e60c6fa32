#pragma once

#include <QWidget>

class TFrmEtudiant;

// One page of the student record window. The window runs Charge() when the
// page becomes the active one and on every new pupil; the page reads the
// window's year, pupil and rules through Fenetre().
class TPageEtudiant : public QWidget
{
public:
    explicit TPageEtudiant(TFrmEtudiant &fenetre) : m_fenetre(fenetre) {}

    // Fills the page from the shown pupil (one is shown when it runs).
    virtual void Charge() = 0;
    // Each time the window is shown: the lists the page offers (countries,
    // teachers...) and the settings' read-only rules.
    virtual void AuAffichage() {}

protected:
    TFrmEtudiant &Fenetre() const { return m_fenetre; }

private:
    TFrmEtudiant &m_fenetre;
};
