#pragma once

#include <QWidget>
#include <memory>

class TDatabase;
class TDocUser;
class TDocUsers;

// The holder of the school's user documents (DOCUMENT_USER): a hidden window
// that loads them once when it is made and frees them with itself. The
// printing windows take a document by its number (100 to 118 for the
// program's own: fee reminders, top-ups, attestations...) and read its RTF.
class TFrmDocPrint : public QWidget
{
    Q_OBJECT

public:
    // On the main database unless given another.
    explicit TFrmDocPrint(QWidget *parent = nullptr, TDatabase *db = nullptr);
    ~TFrmDocPrint() override;

    TDocUsers &DocUsers() const { return *m_docUsers; }
    // Null when there is none.
    TDocUser *FindDocUser(int id) const;

private:
    std::unique_ptr<TDocUsers> m_docUsers;
};

// The program's holder: made after the login, only when the project setting
// PRJ_DOCUSE is on; null otherwise, before the login and once the main
// window has gone.
TFrmDocPrint *FrmDocPrint();

// Adds the holder to the windows the main window makes after the login.
// Called by app/.
void InstallDocPrintWindow();
