#pragma once

#include <QString>

class TProfesseur;
class TProfesseurs;

// The login code of a teacher: MakeUserCode of the names, followed by the
// first number (1, 2...) that makes it free among the program's users
// (UTILISATEUR.USER_CODE, a to z compared without case) and the teachers'
// login codes (the teacher's own former code is no clash). Empty without a teacher or a surname.
QString MakeUniqueTeacherUserCode(const TProfesseur *teacher, const TProfesseurs &teachers);

// Gives the teacher such a code in CODE_LOGIN, hands it to the list and saves
// the list. Returns the code; empty, and nothing stored, without a teacher or
// a surname.
QString AssignTeacherUserCode(TProfesseur *teacher, TProfesseurs &teachers);
