#pragma once

// The teachers' presences recorded on the platform, integrated into the
// absence registers and listed; the manual mode integrates a presences XML
// file the user chooses.

#include <QStringList>
#include <QWidget>
#include <memory>

class QLabel;
class QPushButton;
class QTreeWidget;
class TEcole;
class TFrmInProgress;

class TFrmDownloadPresenceProf : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmDownloadPresenceProf(QWidget *parent = nullptr);
    ~TFrmDownloadPresenceProf() override;

    // ecole: not owned. The automatic mode starts the download once, after
    // the window has appeared.
    void Init(TEcole *ecole, bool manuel);
    bool Manuel() const { return m_manuel; }

    // The download (automatic mode); false on a failure or without the
    // platform's synchronisation, the list unchanged.
    bool Button1Click();
    // Manual mode: the file chosen (the dialog's, or `fichier` when given).
    bool btnOpenXMLClick(const QString &fichier = QString());

    const QStringList &Lignes() const { return m_lignes; }

    QLabel *lblTitre;
    QLabel *lblDetail;
    QPushButton *btnOpenXML; // "Ouvrir le fichier XML"
    QTreeWidget *lvPresences;

protected:
    void showEvent(QShowEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    bool Integre(const QString &fichier);
    void MarkStatus();
    void DownloadProgress(int position, int maximum, const QString &texte1, const QString &texte2);

    TEcole *m_ecole = nullptr;
    bool m_manuel = false;
    bool m_lance = false; // the automatic download was posted already
    QStringList m_lignes;
    std::unique_ptr<TFrmInProgress> m_progres;
};
